#pragma once
// Length of a text in Shift_JIS, as the service's servers store chat lines and profiles.

#include <cstddef>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::text {

// Bytes of the UTF-8 text `utf8` in Shift_JIS, Microsoft code page 932 (iconv's "CP932":
// ASCII and half-width katakana 1 byte, the rest 2). A character the code page lacks
// (emoji, most accented letters, rare ideographs) counts as the one byte of the "?" that
// takes its place on the server; so does each byte that is not well-formed UTF-8.
// Fails only when the system's iconv lacks the code page.
Result<std::size_t> shiftJisByteCount(std::string_view utf8);

}  // namespace rt::text
