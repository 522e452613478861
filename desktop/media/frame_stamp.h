#pragma once
// A picture's capture time, drawn into its bottom left corner as 4 rows of 12 black and
// white cells on a black panel: the low 32 bits of the time in milliseconds, then a 16-bit
// check. The cells are at least 4 pixels and lie on the codec's 4 x 4 block grid, so the
// stamp comes through H.264 at the app's lowest picture quality and is read back from the
// decoded picture or from its grey plane alone; a misread fails the check and is refused.
// Times are CLOCK_REALTIME (the system clock), so processes on one machine compare them.

#include <cstdint>
#include <span>

#include "runtime/core/result.h"
#include "runtime/display/image.h"

namespace desk::media {

inline constexpr int kFrameStampColumns = 12;
inline constexpr int kFrameStampRows = 4;

// Where the cells of a picture of this size lie: the top left cell and the cell's side.
struct FrameStampPlace {
  int x = 0;
  int y = 0;
  int cell = 0;
};
// None (cell 0) when the picture is too small to carry a stamp.
FrameStampPlace frameStampPlace(int width, int height);

// One byte of brightness per pixel, row after row `stride` bytes apart.
struct GreyPicture {
  std::span<const std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  int stride = 0;
};

// Draws the stamp of `captureMs` (nothing on a picture too small for one).
void drawFrameStamp(rt::display::Image& picture, std::int64_t captureMs);
// The stamp's 32 bits of the capture time, or why there is none.
rt::Result<std::uint32_t> readFrameStamp(const rt::display::Image& picture);
rt::Result<std::uint32_t> readFrameStamp(const GreyPicture& picture);
// The capture time of a stamp read at `nowMs`: the latest time at or before it whose low
// 32 bits are the stamp's (a picture is never 49 days old).
std::int64_t stampedCaptureMs(std::uint32_t stamp, std::int64_t nowMs);
// The system clock in milliseconds, the clock the stamps carry.
std::int64_t wallClockMs();

}  // namespace desk::media
