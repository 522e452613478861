#pragma once
// The synthetic camera's picture, drawn with plain pixel code so any thread can make it:
// eight colour bars over the top two thirds, a white block sweeping across them once
// every 4 s, and a running clock (minutes, seconds, tenths) in a dark strip below, plus a
// marker square in the camera's own colour at the top left.

#include <cstdint>

#include "runtime/display/image.h"

namespace desk::media {

// The bar colours, left to right (opaque 0xAARRGGBB).
inline constexpr std::uint32_t kTestBarColours[8] = {0xffc0c0c0, 0xffc0c000, 0xff00c0c0, 0xff00c000,
                                                      0xffc000c0, 0xffc00000, 0xff0000c0, 0xff101010};

rt::display::Image drawTestPicture(int width, int height, std::int64_t elapsedMs, std::uint32_t markerColour);

}  // namespace desk::media
