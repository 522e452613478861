/*
 * Works out which area art items cover and whether a point hits them. Both questions are answered
 * per item type through std::visit, with shapes grown by half the stroke width, as that half lies
 * outside the outline. For a list, the bounds are united and one hit is enough. Labels and images
 * count as their whole box.
 */
#include "runtime/display/art.h"

#include <cmath>

namespace rt::display {
namespace {

// A width without a stroke colour adds nothing.
double strokeMargin(const ShapeStyle& s) { return s.stroke ? s.strokeWidth / 2 : 0; }

bool insideRoundedRect(const Rect& r, double radius, Point p) {
  if (!r.contains(p)) return false;
  // A corner cannot exceed half the shorter side: a 100 by 40 box with radius 30 uses 20.
  radius = std::min(radius, std::min(r.width, r.height) / 2);
  if (radius <= 0) return true;
  // Only the four corner squares can miss; test against the corner circle there.
  const double cx = p.x < r.x + radius ? r.x + radius : (p.x > r.right() - radius ? r.right() - radius : p.x);
  const double cy = p.y < r.y + radius ? r.y + radius : (p.y > r.bottom() - radius ? r.bottom() - radius : p.y);
  const double dx = p.x - cx, dy = p.y - cy;
  return dx * dx + dy * dy <= radius * radius;
}

bool insideEllipse(const Rect& r, Point p) {
  if (r.isEmpty()) return false;
  const double rx = r.width / 2, ry = r.height / 2;
  const double dx = (p.x - (r.x + rx)) / rx, dy = (p.y - (r.y + ry)) / ry;
  return dx * dx + dy * dy <= 1;
}

bool insidePolygon(const std::vector<Point>& pts, Point p) {
  bool inside = false;
  // Even-odd rule: each edge crossed by a ray going right from p flips the answer. j trails i and
  // starts at the last point, so the outline closes itself. The first test holds only when the
  // edge's ends lie on different sides of p.y, so the division is never by zero.
  for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i++) {
    const Point& a = pts[i];
    const Point& b = pts[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

double distanceToSegment(Point p, Point a, Point b) {
  const double vx = b.x - a.x, vy = b.y - a.y;
  const double len2 = vx * vx + vy * vy;
  // t is where the nearest point lies along the segment, 0 at a and 1 at b; a segment of zero
  // length uses a.
  double t = len2 > 0 ? ((p.x - a.x) * vx + (p.y - a.y) * vy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * vx), p.y - (a.y + t * vy));
}

bool onPath(const PathArt& path, Point p) {
  if (path.points.size() < 2) return false;
  if (path.closed && path.style.fill && path.points.size() >= 3 && insidePolygon(path.points, p)) return true;
  // Thin lines still get a reach of 0.5 units on either side, so a stroke 0.4 wide can be hit.
  const double reach = std::max(strokeMargin(path.style), 0.5);
  const std::size_t n = path.points.size();
  // A closed path has one more segment, from the last point back to the first, which the modulo
  // below reaches.
  const std::size_t segments = path.closed ? n : n - 1;
  for (std::size_t i = 0; i < segments; ++i)
    if (distanceToSegment(p, path.points[i], path.points[(i + 1) % n]) <= reach) return true;
  return false;
}

Rect pointsBounds(const std::vector<Point>& pts) {
  if (pts.empty()) return {};
  double l = pts[0].x, t = pts[0].y, r = l, b = t;
  for (const auto& q : pts) {
    l = std::min(l, q.x);
    t = std::min(t, q.y);
    r = std::max(r, q.x);
    b = std::max(b, q.y);
  }
  // A straight horizontal or vertical line still covers its stroke.
  return {l, t, std::max(r - l, 1e-9), std::max(b - t, 1e-9)};
}

}  // namespace

Rect artBounds(const ArtItem& item) {
  return std::visit(
      [](const auto& a) -> Rect {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, RectArt> || std::is_same_v<T, EllipseArt>)
          return a.box.adjusted(strokeMargin(a.style));
        else if constexpr (std::is_same_v<T, PathArt>)
          return pointsBounds(a.points).adjusted(strokeMargin(a.style));
        else
          return a.box;
      },
      item);
}

Rect artBounds(const Art& art) {
  Rect r;
  for (const auto& item : art) r = r.united(artBounds(item));
  return r;
}

bool artContains(const ArtItem& item, Point p) {
  return std::visit(
      [p](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        // The corner radius grows with the box, which keeps the centre of the corner circle in
        // place: radius 10 with a stroke of 4 is tested as 12.
        if constexpr (std::is_same_v<T, RectArt>)
          return insideRoundedRect(a.box.adjusted(strokeMargin(a.style)), a.radius + strokeMargin(a.style), p);
        else if constexpr (std::is_same_v<T, EllipseArt>)
          return insideEllipse(a.box.adjusted(strokeMargin(a.style)), p);
        else if constexpr (std::is_same_v<T, PathArt>)
          return onPath(a, p);
        else
          return a.box.contains(p);
      },
      item);
}

bool artContains(const Art& art, Point p) {
  for (const auto& item : art)
    if (artContains(item, p)) return true;
  return false;
}

}  // namespace rt::display
