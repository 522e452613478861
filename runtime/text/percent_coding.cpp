/*
 * Turns bytes into percent escapes and back. percentEncode asks isKept about each byte and escapes
 * the rest. percentDecode rebuilds the raw bytes first and checks them as UTF-8 only when the
 * whole text is decoded, so sourceOffset has to turn a decoded position back into an input offset
 * for the error.
 */
#include "runtime/text/percent_coding.h"

#include "runtime/text/utf8.h"

namespace rt::text {
namespace {

bool isAsciiAlphanumeric(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isKept(char c, PercentSet keep) {
  if (isAsciiAlphanumeric(c)) return true;
  switch (keep) {
    case PercentSet::UriComponent:
      return std::string_view("-_.!~*'()").find(c) != std::string_view::npos;
    case PercentSet::Uri:
      return std::string_view("-_.!~*'();,/?:@&=+$#").find(c) != std::string_view::npos;
    case PercentSet::Escape:
      return std::string_view("@-_.*+/").find(c) != std::string_view::npos;
  }
  return false;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Offset in the encoded text of the character that produced decoded byte `decodedAt`.
std::size_t sourceOffset(std::string_view encoded, std::size_t decodedAt) {
  // Relies on the decoder having accepted every "%" before this byte, so each one spans three
  // characters: in "a%41%FF" decoded byte 2 maps to 1 + 3 = 4.
  std::size_t at = 0;
  for (std::size_t produced = 0; produced < decodedAt; ++produced) at += encoded[at] == '%' ? 3 : 1;
  return at;
}

}  // namespace

std::string percentEncode(std::string_view text, PercentSet keep) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (isKept(c, keep)) {
      out += c;
      continue;
    }
    // Unsigned, because a negative char would shift to a negative index into kHex.
    const auto byte = static_cast<unsigned char>(c);
    out += '%';
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

Result<std::string> percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '%') {
      out += text[at];
      continue;
    }
    // A digit past the end counts as invalid, so a final "%4" fails at its "%".
    const int high = at + 1 < text.size() ? hexValue(text[at + 1]) : -1;
    const int low = at + 2 < text.size() ? hexValue(text[at + 2]) : -1;
    if (high < 0 || low < 0) return makeError("percent sign without two hexadecimal digits", at);
    out += static_cast<char>(high * 16 + low);
    at += 2;
  }
  // One character may span several escapes, so only the joined bytes can be judged; broken bytes
  // that stood unescaped in the input are refused here too.
  if (const std::size_t bad = firstInvalidUtf8(out); bad != std::string::npos)
    return makeError("decoded bytes are not UTF-8", sourceOffset(text, bad));
  return out;
}

}  // namespace rt::text
