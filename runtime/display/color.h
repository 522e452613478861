#pragma once
// A colour as 0xAARRGGBB, written in design files as "#RRGGBB" or "#AARRGGBB".

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::display {

struct Color {
  std::uint32_t argb = 0xFF000000;

  static constexpr Color rgb(std::uint32_t rgb) { return {0xFF000000u | (rgb & 0xFFFFFFu)}; }
  std::uint8_t alpha() const { return static_cast<std::uint8_t>(argb >> 24); }
  std::uint8_t red() const { return static_cast<std::uint8_t>(argb >> 16); }
  std::uint8_t green() const { return static_cast<std::uint8_t>(argb >> 8); }
  std::uint8_t blue() const { return static_cast<std::uint8_t>(argb); }
  bool operator==(const Color&) const = default;

  // "#RRGGBB" (opaque) or "#AARRGGBB"; anything else is an error.
  static Result<Color> parse(std::string_view text);
  std::string toString() const;  // "#RRGGBB", or "#AARRGGBB" when not opaque
};

}  // namespace rt::display
