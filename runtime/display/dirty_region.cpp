/*
 * Collects changed areas as a short list of rectangles that do not intersect one another. Each
 * added area is widened, then absorbs what it touches, and at the limit it is joined with an
 * existing rectangle.
 */
#include "runtime/display/dirty_region.h"

#include <cmath>
#include <limits>

namespace rt::display {
namespace {
// With x 10.2 and width 5, the left edge becomes 9 and the right edge 17, giving width 8.
Rect toPixels(const Rect& r) {
  const double l = std::floor(r.x) - 1, t = std::floor(r.y) - 1;
  return {l, t, std::ceil(r.right()) + 1 - l, std::ceil(r.bottom()) + 1 - t};
}
double areaOf(const Rect& r) { return r.width * r.height; }
}  // namespace

void DirtyRegion::add(const Rect& raw) {
  if (raw.isEmpty() || !std::isfinite(raw.x) || !std::isfinite(raw.y) || !std::isfinite(raw.width) ||
      !std::isfinite(raw.height))
    return;
  Rect r = toPixels(raw);
  // Swallow every rectangle the new one touches, repeating as it grows.
  for (bool merged = true; merged;) {
    // Erasing shifts the indexes and the grown rectangle may now touch ones already passed, so the
    // scan starts over.
    merged = false;
    for (std::size_t i = 0; i < rects_.size(); ++i) {
      if (rects_[i].intersects(r)) {
        r = r.united(rects_[i]);
        rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(i));
        merged = true;
        break;
      }
    }
  }
  if (rects_.size() < kMaxRects) {
    rects_.push_back(r);
    return;
  }
  // Full: join the new one with the rectangle whose union grows least.
  std::size_t best = 0;
  double bestGrowth = std::numeric_limits<double>::max();
  for (std::size_t i = 0; i < rects_.size(); ++i) {
    const double growth = areaOf(rects_[i].united(r)) - areaOf(rects_[i]) - areaOf(r);
    if (growth < bestGrowth) {
      bestGrowth = growth;
      best = i;
    }
  }
  const Rect joined = rects_[best].united(r);
  rects_.erase(rects_.begin() + static_cast<std::ptrdiff_t>(best));
  // The union may touch others, so it goes through the merge again. One slot was just freed, so
  // this second call cannot reach the full case.
  add(joined);
}

void DirtyRegion::clipTo(const Rect& area) {
  std::vector<Rect> kept;
  for (const auto& r : rects_) {
    const Rect c = r.intersected(area);
    if (!c.isEmpty()) kept.push_back(c);
  }
  rects_ = std::move(kept);
}

Rect DirtyRegion::bounds() const {
  Rect b;
  for (const auto& r : rects_) b = b.united(r);
  return b;
}

bool DirtyRegion::intersects(const Rect& r) const {
  for (const auto& d : rects_)
    if (d.intersects(r)) return true;
  return false;
}

double DirtyRegion::area() const {
  double a = 0;
  // The rectangles do not overlap, so the plain sum counts no pixel twice.
  for (const auto& r : rects_) a += areaOf(r);
  return a;
}

}  // namespace rt::display
