/*
 * Combines rectangles and builds, composes and inverts the matrices that place elements. Results
 * without area collapse to the default rectangle in intersected and mapRect.
 */
#include "runtime/display/geometry.h"

#include <cmath>
#include <numbers>

namespace rt::display {

Rect Rect::united(const Rect& o) const {
  if (o.isEmpty()) return *this;
  if (isEmpty()) return o;
  const double l = std::min(x, o.x), t = std::min(y, o.y);
  return {l, t, std::max(right(), o.right()) - l, std::max(bottom(), o.bottom()) - t};
}

Rect Rect::intersected(const Rect& o) const {
  const double l = std::max(x, o.x), t = std::max(y, o.y);
  const double r = std::min(right(), o.right()), bt = std::min(bottom(), o.bottom());
  // Rectangles that merely touch share no area; the result is then the default rectangle, which
  // keeps no position.
  if (r <= l || bt <= t) return {};
  return {l, t, r - l, bt - t};
}

Transform Transform::placement(double x, double y, double scaleX, double scaleY, double rotationDeg) {
  // Here b and c are exactly zero. At 180 degrees the computed sine is only close to zero, so
  // isAxisAligned is false.
  if (rotationDeg == 0) return {scaleX, 0, 0, scaleY, x, y};
  const double rad = rotationDeg * std::numbers::pi / 180.0;
  const double cs = std::cos(rad), sn = std::sin(rad);
  return {cs * scaleX, sn * scaleX, -sn * scaleY, cs * scaleY, x, y};
}

Rect Transform::mapRect(const Rect& r) const {
  if (r.isEmpty()) return {};
  const Point p[4] = {map({r.x, r.y}), map({r.right(), r.y}), map({r.x, r.bottom()}), map({r.right(), r.bottom()})};
  double l = p[0].x, t = p[0].y, rt = p[0].x, bt = p[0].y;
  for (const auto& q : p) {
    l = std::min(l, q.x);
    t = std::min(t, q.y);
    rt = std::max(rt, q.x);
    bt = std::max(bt, q.y);
  }
  return {l, t, rt - l, bt - t};
}

bool Transform::inverted(Transform& out) const {
  const double det = a * d - b * c;
  if (det == 0 || !std::isfinite(det)) return false;
  out.a = d / det;
  out.b = -b / det;
  out.c = -c / det;
  out.d = a / det;
  // Chosen so that (tx, ty) maps back to the origin: scale 2 with tx 10 gives a 0.5 and tx -5.
  // Source fields are read after out is written to, so out must be another object.
  out.tx = -(out.a * tx + out.c * ty);
  out.ty = -(out.b * tx + out.d * ty);
  return true;
}

Transform Transform::operator*(const Transform& n) const {
  return {a * n.a + c * n.b, b * n.a + d * n.b, a * n.c + c * n.d,
          b * n.c + d * n.d, a * n.tx + c * n.ty + tx, b * n.tx + d * n.ty + ty};
}

}  // namespace rt::display
