/*
 * Paints a test image back to front: dark background, colour bars, sweeping block, marker square,
 * then the clock digits. Everything over the background goes through one clipped rectangle fill,
 * so the layout arithmetic may run past the edges of a small image. The result depends on the
 * arguments alone, with no shared state.
 */
#include "desktop/media/test_picture.h"

#include <algorithm>
#include <array>
#include <string>

namespace desk::media {
namespace {

using rt::display::Image;

// Paints up to but not including x1 and y1. Clamping keeps the iterators inside the pixels, and an
// area wholly outside paints nothing; x1 must not be less than x0.
void fill(Image& image, int x0, int y0, int x1, int y1, std::uint32_t colour) {
  x0 = std::clamp(x0, 0, image.width);
  x1 = std::clamp(x1, 0, image.width);
  y0 = std::clamp(y0, 0, image.height);
  y1 = std::clamp(y1, 0, image.height);
  for (int y = y0; y < y1; ++y)
    std::fill(image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + x0,
              image.pixels.begin() + static_cast<std::ptrdiff_t>(y) * image.width + x1, colour);
}

// Seven segments a-g (top, top right, bottom right, bottom, bottom left, top left, middle).
constexpr std::array<std::uint8_t, 10> kDigitSegments = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};

void drawDigit(Image& image, int x, int y, int w, int h, int digit, std::uint32_t colour) {
  // At least one pixel, since w / 5 is 0 for the narrowest digits.
  const int t = std::max(1, w / 5);  // stroke
  const int mid = y + h / 2;
  const std::uint8_t s = kDigitSegments[static_cast<std::size_t>(digit)];
  if (s & 0x01) fill(image, x, y, x + w, y + t, colour);
  if (s & 0x02) fill(image, x + w - t, y, x + w, mid, colour);
  if (s & 0x04) fill(image, x + w - t, mid, x + w, y + h, colour);
  if (s & 0x08) fill(image, x, y + h - t, x + w, y + h, colour);
  if (s & 0x10) fill(image, x, mid, x + t, y + h, colour);
  if (s & 0x20) fill(image, x, y, x + t, mid, colour);
  if (s & 0x40) fill(image, x, mid - t / 2, x + w, mid - t / 2 + t, colour);
}

}  // namespace

Image drawTestPicture(int width, int height, std::int64_t elapsedMs, std::uint32_t markerColour) {
  Image image;
  image.width = std::max(width, 1);
  image.height = std::max(height, 1);
  image.pixels.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0xff202020);
  const int barsBottom = image.height * 2 / 3;
  // Neighbouring bars compute their shared edge with the same formula, so rounding leaves no gap:
  // at width 100 the first two meet at 12.
  for (int i = 0; i < 8; ++i)
    fill(image, image.width * i / 8, 0, image.width * (i + 1) / 8, barsBottom, kTestBarColours[i]);
  const std::int64_t ms = std::max<std::int64_t>(elapsedMs, 0);
  const int block = std::max(2, image.width / 16);
  // At width 640 the block is 40 wide, and 2000 ms puts it at 2000 * 600 / 4000 = 300, halfway
  // along its path.
  const int sweep = static_cast<int>((ms % 4000) * (image.width - block) / 4000);
  fill(image, sweep, barsBottom / 3, sweep + block, barsBottom * 2 / 3, 0xffffffff);
  fill(image, 0, 0, block, block, markerColour);

  const std::int64_t tenths = ms / 100;
  // 754300 ms is 7543 tenths and gives "12343", 12 min 34.3 s. The % 6 on the first digit wraps
  // the clock after an hour.
  const std::string clock = std::to_string(tenths / 6000 % 6) + std::to_string(tenths / 600 % 10) +
                            std::to_string(tenths / 100 % 6) + std::to_string(tenths / 10 % 10) +
                            std::to_string(tenths % 10);
  const int stripHeight = image.height - barsBottom;
  const int digitH = stripHeight * 2 / 3;
  const int digitW = std::max(3, digitH / 2);
  const int gap = std::max(2, digitW / 3);
  // Centres five digits and two separators: at 640 by 480 the digits are 53 wide with gaps of 17,
  // so x starts at (640 - 350 - 34) / 2 = 128.
  int x = (image.width - 5 * (digitW + gap) - 2 * gap) / 2;
  const int y = barsBottom + (stripHeight - digitH) / 2;
  for (std::size_t i = 0; i < clock.size(); ++i) {
    drawDigit(image, x, y, digitW, digitH, clock[i] - '0', 0xffffffff);
    x += digitW + gap;
    if (i == 1 || i == 3) {  // the separators between minutes, seconds and tenths
      fill(image, x, y + digitH - gap, x + gap / 2 + 1, y + digitH, 0xffffffff);
      x += gap;
    }
  }
  return image;
}

}  // namespace desk::media
