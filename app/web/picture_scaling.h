#pragma once
// Scaling a picture down with smoothing: each new pixel is the area-weighted mean of the
// source pixels it covers, so a reduced photo keeps its detail without jagged edges.

#include "runtime/display/image.h"

namespace app::web {

// The picture scaled by `scale` (0 < scale <= 1) into ceil(width * scale) x
// ceil(height * scale) pixels; scale 1 gives the same pixels.
rt::display::Image scaledPicture(const rt::display::Image& picture, double scale);

}  // namespace app::web
