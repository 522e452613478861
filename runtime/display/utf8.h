#pragma once
// UTF-8 to code points and back, for editing text by character.

#include <string>
#include <string_view>

namespace rt::display {

// Invalid or truncated sequences become U+FFFD, one per bad byte.
std::u32string decodeUtf8(std::string_view text);
// Code points that cannot be encoded (surrogates, beyond U+10FFFF) become U+FFFD.
std::string encodeUtf8(std::u32string_view text);
void appendUtf8(std::string& out, char32_t c);

}  // namespace rt::display
