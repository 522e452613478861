/*
 * Turns a capture time into a grid of black and white cells in a picture and reads it back.
 * Drawing and both readers get the grid from frameStampPlace(), so they agree on it as long as the
 * picture keeps its size. The readers differ in how they get a pixel's brightness and share
 * readCells(), which accepts a stamp only if its check matches. That gives 32 bits of the time;
 * stampedCaptureMs() supplies the rest from the current time.
 */
#include "desktop/media/frame_stamp.h"

#include <algorithm>
#include <chrono>

namespace desk::media {
namespace {

constexpr int kBits = kFrameStampColumns * kFrameStampRows;
static_assert(kBits == 48, "32 bits of time and a 16-bit check");

// CRC-16 (polynomial 0x1021, start 0xffff) of the time's four bytes, high byte first: all
// black or all white cells never pass.
std::uint16_t checkOf(std::uint32_t stamp) {
  std::uint16_t crc = 0xffff;
  for (int shift = 24; shift >= 0; shift -= 8) {
    crc ^= static_cast<std::uint16_t>(((stamp >> shift) & 0xff) << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

// The time takes bits 47 to 16 and the check bits 15 to 0; the highest bit goes into the top left
// cell.
std::uint64_t bitsOf(std::uint32_t stamp) { return (std::uint64_t{stamp} << 16) | checkOf(stamp); }

// Reads the cells through `brightness(x, y)` (0-255): each cell's centre half, averaged.
template <class Brightness>
rt::Result<std::uint32_t> readCells(int width, int height, Brightness brightness) {
  const FrameStampPlace place = frameStampPlace(width, height);
  if (place.cell == 0) return rt::makeError("picture too small for a frame stamp");
  // A cell of 8 has an inset of 2 and a side of 4, so 16 pixels are read and the edges, which
  // coding blurs, are left out.
  const int inset = place.cell / 4;
  const int side = place.cell - 2 * inset;
  std::uint64_t bits = 0;
  for (int row = 0; row < kFrameStampRows; ++row)
    for (int column = 0; column < kFrameStampColumns; ++column) {
      const int x0 = place.x + column * place.cell + inset;
      const int y0 = place.y + row * place.cell + inset;
      int sum = 0;
      for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x) sum += brightness(x, y);
      bits = (bits << 1) | (sum >= 128 * side * side ? 1u : 0u);
    }
  const auto stamp = static_cast<std::uint32_t>(bits >> 16);
  if ((bits & 0xffff) != checkOf(stamp)) return rt::makeError("frame stamp unreadable: its check does not match");
  return stamp;
}

}  // namespace

FrameStampPlace frameStampPlace(int width, int height) {
  // About an eightieth of the picture's width (at 4:3), a multiple of 4 pixels.
  const int cell = std::max(4, std::min(width, height * 4 / 3) / 80 / 4 * 4);
  const int panelWidth = (kFrameStampColumns + 1) * cell;  // a cell of margin on the right and above
  const int panelHeight = (kFrameStampRows + 1) * cell;
  if (width < panelWidth || height < panelHeight) return {};
  // At 640 x 480 the cell is 8 and y is (480 - 32) / 8 * 8 = 448. At a height of 484 it is 448
  // too, and drawFrameStamp() blackens the 4 rows left below.
  return {0, (height - kFrameStampRows * cell) / cell * cell, cell};
}

void drawFrameStamp(rt::display::Image& picture, std::int64_t captureMs) {
  const FrameStampPlace place = frameStampPlace(picture.width, picture.height);
  if (place.cell == 0 || picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) return;
  const std::uint64_t bits = bitsOf(static_cast<std::uint32_t>(captureMs));
  const int right = place.x + (kFrameStampColumns + 1) * place.cell, top = place.y - place.cell;
  for (int y = top; y < picture.height; ++y)
    for (int x = place.x; x < right; ++x) {
      const int column = (x - place.x) / place.cell, row = (y - place.y) / place.cell;
      // Division rounds towards zero, so rows just above the grid would count as row 0; the
      // comparison with place.y keeps the margin black.
      const bool cell = x >= place.x && y >= place.y && column < kFrameStampColumns && row < kFrameStampRows;
      const bool white = cell && ((bits >> (kBits - 1 - (row * kFrameStampColumns + column))) & 1);
      picture.pixels[static_cast<std::size_t>(y) * picture.width + x] = white ? 0xffffffffu : 0xff000000u;
    }
}

rt::Result<std::uint32_t> readFrameStamp(const rt::display::Image& picture) {
  if (picture.isNull() || picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
    return rt::makeError("no picture to read a frame stamp from");
  return readCells(picture.width, picture.height, [&](int x, int y) {
    const std::uint32_t p = picture.pixel(x, y);
    // The weights add up to 256, so the shift by 8 gives 0 to 255.
    return static_cast<int>((((p >> 16) & 0xff) * 77 + ((p >> 8) & 0xff) * 150 + (p & 0xff) * 29) >> 8);
  });
}

rt::Result<std::uint32_t> readFrameStamp(const GreyPicture& picture) {
  // The last row needs only its width, not a full stride.
  if (picture.width <= 0 || picture.height <= 0 || picture.stride < picture.width ||
      picture.pixels.size() < static_cast<std::size_t>(picture.stride) * (picture.height - 1) + picture.width)
    return rt::makeError("no picture to read a frame stamp from");
  return readCells(picture.width, picture.height, [&](int x, int y) {
    return static_cast<int>(picture.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.stride) + x]);
  });
}

std::int64_t stampedCaptureMs(std::uint32_t stamp, std::int64_t nowMs) {
  // The unsigned difference wraps at 2^32: at 4294967396, whose low 32 bits are 100, a stamp of
  // 4294967290 gives an age of 106 and so the time 4294967290.
  const auto age = static_cast<std::uint32_t>(static_cast<std::uint32_t>(nowMs) - stamp);
  return nowMs - age;
}

std::int64_t wallClockMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace desk::media
