#pragma once
// Points, axis-aligned rectangles and 2D affine transforms in design units (y grows
// downwards, rotation in degrees clockwise, as on screen).

#include <algorithm>

namespace rt::display {

struct Point {
  double x = 0;
  double y = 0;
};

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  bool isEmpty() const { return width <= 0 || height <= 0; }
  double right() const { return x + width; }
  double bottom() const { return y + height; }
  bool contains(Point p) const { return p.x >= x && p.x < right() && p.y >= y && p.y < bottom(); }
  bool intersects(const Rect& o) const {
    return !isEmpty() && !o.isEmpty() && x < o.right() && o.x < right() && y < o.bottom() && o.y < bottom();
  }
  // The smallest rectangle holding both; an empty side is ignored.
  Rect united(const Rect& o) const;
  Rect intersected(const Rect& o) const;
  Rect adjusted(double margin) const { return {x - margin, y - margin, width + 2 * margin, height + 2 * margin}; }
  bool operator==(const Rect&) const = default;
};

// | a c tx |
// | b d ty |   maps (x, y) to (a x + c y + tx, b x + d y + ty)
struct Transform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  // Scale, then rotate, then translate: the placement of an element in its parent.
  static Transform placement(double x, double y, double scaleX, double scaleY, double rotationDeg);
  static Transform scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  Point map(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The bounding box of the mapped rectangle.
  Rect mapRect(const Rect& r) const;
  // false when the transform collapses space (a zero scale); `out` is then untouched.
  bool inverted(Transform& out) const;
  bool isAxisAligned() const { return b == 0 && c == 0; }
  // `*this` applied after `inner`: (outer * inner).map(p) == outer.map(inner.map(p)).
  Transform operator*(const Transform& inner) const;
};

}  // namespace rt::display
