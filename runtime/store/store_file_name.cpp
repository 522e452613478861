/*
 * Builds a file name from a store name byte by byte, keeping plain characters and writing the
 * others as three-character escapes.
 */
#include "runtime/store/store_file_name.h"

namespace rt::store {
namespace {
bool keptAsIs(char c, bool leading) {
  if (c >= 'a' && c <= 'z') return true;
  if (c >= 'A' && c <= 'Z') return true;
  if (c >= '0' && c <= '9') return true;
  if (c == '-' || c == '_') return true;
  // A leading dot would make "." and ".." (and hidden files); later dots are harmless.
  return c == '.' && !leading;
}
}  // namespace

Result<std::string> escapeStoreName(std::string_view name) {
  if (name.empty()) return makeError("store name is empty");
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    if (keptAsIs(c, i == 0)) {
      out += c;
    } else {
      // char may be signed, and a negative value would give a wrong table index. As unsigned, '/'
      // (0x2F) becomes "%2F".
      const auto byte = static_cast<unsigned char>(c);
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
    // Checked after each byte, so an overlong name stops early: 67 slashes reach 201 bytes and are
    // refused.
    if (out.size() > kMaxEscapedNameBytes) return makeError("store name is too long");
  }
  return out;
}

}  // namespace rt::store
