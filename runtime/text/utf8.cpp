/*
 * Checks, counts and converts UTF-8. utf8SequenceLength holds the rules for a single sequence;
 * firstInvalidUtf8 and decodeUtf8 step through a text by the length it returns and differ in what
 * they do on 0, one stopping there and the other writing U+FFFD. In the other direction,
 * encodeUtf8 appends code points one by one through appendUtf8.
 */
#include "runtime/text/utf8.h"

namespace rt::text {
namespace {
bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

std::size_t utf8SequenceLength(std::string_view bytes) {
  if (bytes.empty()) return 0;
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return 1;

  std::size_t length = 0;
  // The allowed range of the second byte shuts out overlong forms, surrogates
  // (ED A0..BF) and code points above U+10FFFF (F4 90..).
  unsigned char secondMin = 0x80;
  unsigned char secondMax = 0xBF;
  // C0 and C1 are left out because they could only begin overlong forms of ASCII; leads from F5 up
  // would pass U+10FFFF.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) secondMin = 0xA0;
    if (lead == 0xED) secondMax = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) secondMin = 0x90;
    if (lead == 0xF4) secondMax = 0x8F;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  const auto second = static_cast<unsigned char>(bytes[1]);
  // Both limits lie within 80..BF, so this also proves the second byte a continuation, and the
  // loop below can start at the third.
  if (second < secondMin || second > secondMax) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (!isContinuation(static_cast<unsigned char>(bytes[i]))) return 0;
  return length;
}

std::size_t firstInvalidUtf8(std::string_view bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t length = utf8SequenceLength(bytes.substr(at));
    if (length == 0) return at;
    at += length;
  }
  return std::string_view::npos;
}

// Does not validate: a stray continuation byte adds nothing here, while decodeUtf8 gives a U+FFFD
// for it.
std::size_t codePointCount(std::string_view utf8) {
  std::size_t n = 0;
  for (char c : utf8)
    if (!isContinuation(static_cast<unsigned char>(c))) ++n;
  return n;
}

std::u32string decodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = utf8SequenceLength(text.substr(at));
    if (length == 0) {
      out.push_back(U'\uFFFD');
      // Moves on by one byte only, so a good sequence right after a broken byte is still read.
      ++at;
      continue;
    }
    // The lead byte keeps 7, 5, 4 or 3 bits; each continuation adds 6.
    static constexpr unsigned char kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    // The mask is indexed by length. For E3 81 82 the lead gives 3, then 3 << 6 | 1 = 0xC1, then
    // 0xC1 << 6 | 2 = U+3042.
    char32_t c = static_cast<unsigned char>(text[at]) & kLeadMask[length];
    for (std::size_t k = 1; k < length; ++k) c = c << 6 | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    out.push_back(c);
    at += length;
  }
  return out;
}

void appendUtf8(std::string& out, char32_t c) {
  // Replaced before the length is chosen, so a bad code point comes out as the three bytes of
  // U+FFFD. As an example of that branch, U+20AC becomes E2 82 AC.
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string encodeUtf8(std::u32string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char32_t c : text) appendUtf8(out, c);
  return out;
}

}  // namespace rt::text
