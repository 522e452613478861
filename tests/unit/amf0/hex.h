/*
 * Turns hexadecimal text into a byte string by pairing digits in order and skipping all other
 * characters, so zero bytes are kept as ordinary content.
 */
#pragma once
// Byte vectors written by hand as hexadecimal text ("03 00 01 61"), spaces ignored.

#include <string>
#include <string_view>

namespace amf0_test {

inline std::string hex(std::string_view text) {
  auto nibble = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  int high = -1;
  for (char c : text) {
    const int n = nibble(c);
    if (n < 0) continue;
    if (high < 0) {
      high = n;
    } else {
      out.push_back(static_cast<char>(high * 16 + n));
      high = -1;
    }
  }
  // An unpaired last digit is dropped: "05 0" gives one byte.
  return out;
}

}  // namespace amf0_test
