#pragma once
// Well-formedness of UTF-8 byte strings (no overlong forms, no surrogates, nothing above
// U+10FFFF), for the decoders that must refuse or replace broken text.

#include <cstddef>
#include <string_view>

namespace rt::text {

// Length (1 to 4) of the well-formed sequence at the start of `bytes`, or 0 when the
// bytes there are not one (including an empty input and a sequence cut short).
std::size_t utf8SequenceLength(std::string_view bytes);

// Offset of the first byte that does not start a well-formed sequence, or npos when all
// of `bytes` is well-formed UTF-8.
std::size_t firstInvalidUtf8(std::string_view bytes);

}  // namespace rt::text
