#pragma once
// The performer's own camera preview as the idle snapshot upload sees it.

#include "runtime/display/geometry.h"
#include "runtime/display/image.h"

namespace app::performer {

class SnapshotSource {
 public:
  virtual ~SnapshotSource() = default;

  // The preview's displayed size.
  virtual rt::display::Rect previewBounds() const = 0;
  // Draws the preview (its origin is its centre) scaled by `scale` and moved by
  // (width / 2, height / 2) into an opaque width x height picture, so it fills it.
  virtual rt::display::Image drawPreview(int width, int height, double scale) = 0;
};

}  // namespace app::performer
