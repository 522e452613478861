#include "app/performer/preview_snapshot.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace app::performer {
namespace {

using rt::display::Image;

// One channel of a premultiplied pixel, bilinearly between four neighbours.
double blend(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d, int shift, double fx, double fy) {
  auto ch = [shift](std::uint32_t p) { return static_cast<double>((p >> shift) & 0xff); };
  const double top = ch(a) + (ch(b) - ch(a)) * fx;
  const double bottom = ch(c) + (ch(d) - ch(c)) * fx;
  return top + (bottom - top) * fy;
}

// Bilinear sample at frame coordinates (x, y) in pixel units, centres at .5; edges clamp.
// JPEG has no alpha, so the result is made opaque: premultiplied colour over black.
std::uint32_t sample(const Image& frame, double x, double y) {
  const double sx = std::clamp(x - 0.5, 0.0, static_cast<double>(frame.width - 1));
  const double sy = std::clamp(y - 0.5, 0.0, static_cast<double>(frame.height - 1));
  const int x0 = static_cast<int>(sx);
  const int y0 = static_cast<int>(sy);
  const int x1 = std::min(x0 + 1, frame.width - 1);
  const int y1 = std::min(y0 + 1, frame.height - 1);
  const double fx = sx - x0;
  const double fy = sy - y0;
  const std::uint32_t a = frame.pixel(x0, y0), b = frame.pixel(x1, y0), c = frame.pixel(x0, y1), d = frame.pixel(x1, y1);
  std::uint32_t out = 0xff000000u;
  for (int shift : {16, 8, 0}) {
    const auto value = static_cast<std::uint32_t>(std::lround(std::clamp(blend(a, b, c, d, shift, fx, fy), 0.0, 255.0)));
    out |= value << shift;
  }
  return out;
}

}  // namespace

PreviewSnapshot::PreviewSnapshot(std::shared_ptr<const rt::display::FrameSource> preview, double displayedWidth,
                                 double displayedHeight)
    : preview_(std::move(preview)), displayedWidth_(displayedWidth), displayedHeight_(displayedHeight) {}

rt::display::Rect PreviewSnapshot::previewBounds() const {
  return {-displayedWidth_ / 2, -displayedHeight_ / 2, displayedWidth_, displayedHeight_};
}

Image PreviewSnapshot::drawPreview(int width, int height, double scale) {
  const auto frame = preview_ ? preview_->currentFrame() : nullptr;
  if (!frame || frame->isNull() || width <= 0 || height <= 0 || !(scale > 0) || displayedWidth_ <= 0 ||
      displayedHeight_ <= 0)
    return {};
  if (frame->pixels.size() != static_cast<std::size_t>(frame->width) * static_cast<std::size_t>(frame->height)) return {};

  // Picture pixel -> preview point (origin at the centre, moved by half the picture and
  // scaled) -> frame pixel (the frame fills the preview box).
  const double toFrameX = frame->width / displayedWidth_;
  const double toFrameY = frame->height / displayedHeight_;
  Image picture;
  picture.width = width;
  picture.height = height;
  picture.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    const double previewY = (y + 0.5 - height / 2.0) / scale;
    const double frameY = (previewY + displayedHeight_ / 2) * toFrameY;
    for (int x = 0; x < width; ++x) {
      const double previewX = (x + 0.5 - width / 2.0) / scale;
      const double frameX = (previewX + displayedWidth_ / 2) * toFrameX;
      picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] =
          sample(*frame, frameX, frameY);
    }
  }
  return picture;
}

}  // namespace app::performer
