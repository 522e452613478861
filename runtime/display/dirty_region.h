#pragma once
// The part of the stage that must be drawn again: a few whole-pixel rectangles.

#include <cstddef>
#include <vector>

#include "runtime/display/geometry.h"

namespace rt::display {

class DirtyRegion {
 public:
  // More rectangles than this are merged: drawing a little more beats clipping to many.
  static constexpr std::size_t kMaxRects = 8;

  // Adds `r` grown to whole pixels plus one for anti-aliased edges; overlapping rectangles merge.
  void add(const Rect& r);
  void clipTo(const Rect& area);
  bool isEmpty() const { return rects_.empty(); }
  const std::vector<Rect>& rects() const { return rects_; }
  Rect bounds() const;
  bool intersects(const Rect& r) const;
  // Total area, for tests and statistics.
  double area() const;

 private:
  std::vector<Rect> rects_;
};

}  // namespace rt::display
