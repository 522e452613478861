/*
 * Converts colours between text and the packed 32-bit value, so that parsing what toString gives
 * returns the same colour.
 */
#include "runtime/display/color.h"

#include <cstdio>

namespace rt::display {
namespace {
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace

Result<Color> Color::parse(std::string_view text) {
  if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9))
    return makeError("colour \"" + std::string(text) + "\" is not #RRGGBB or #AARRGGBB");
  std::uint32_t value = 0;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const int d = hexDigit(text[i]);
    if (d < 0) return makeError("colour \"" + std::string(text) + "\" has a non-hexadecimal digit", i);
    // Each digit moves the earlier ones up by four bits; at most eight are read, so the value fits
    // in 32 bits.
    value = value << 4 | static_cast<std::uint32_t>(d);
  }
  // Six digits leave the alpha byte zero, so it is set to opaque: "#102030" gives 0xFF102030.
  if (text.size() == 7) value |= 0xFF000000u;
  return Color{value};
}

std::string Color::toString() const {
  // Room for '#', eight digits and the closing null.
  char buf[10];
  if (alpha() == 0xFF)
    std::snprintf(buf, sizeof buf, "#%06X", static_cast<unsigned>(argb & 0xFFFFFFu));
  else
    std::snprintf(buf, sizeof buf, "#%08X", static_cast<unsigned>(argb));
  return buf;
}

}  // namespace rt::display
