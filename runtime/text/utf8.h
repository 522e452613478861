#pragma once
// Well-formedness of UTF-8 byte strings (no overlong forms, no surrogates, nothing above
// U+10FFFF), for the decoders that must refuse or replace broken text, and conversion to
// and from code points for editing text by character.

#include <cstddef>
#include <string>
#include <string_view>

namespace rt::text {

// Length (1 to 4) of the well-formed sequence at the start of `bytes`, or 0 when the
// bytes there are not one (including an empty input and a sequence cut short).
std::size_t utf8SequenceLength(std::string_view bytes);

// Offset of the first byte that does not start a well-formed sequence, or npos when all
// of `bytes` is well-formed UTF-8.
std::size_t firstInvalidUtf8(std::string_view bytes);
inline bool isUtf8(std::string_view bytes) { return firstInvalidUtf8(bytes) == std::string_view::npos; }

// Characters of well-formed UTF-8 text (bytes that are not continuation bytes).
std::size_t codePointCount(std::string_view utf8);

// Code points of `text`; each byte that does not start a well-formed sequence becomes U+FFFD.
std::u32string decodeUtf8(std::string_view text);
// Code points that cannot be encoded (surrogates, beyond U+10FFFF) become U+FFFD.
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

}  // namespace rt::text
