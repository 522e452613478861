#pragma once
// AMF0 encoding. Strings longer than 65535 bytes go out as long strings; what the wire
// cannot carry (a property name or class name over 65535 bytes, nesting deeper than the
// decoder accepts) is refused instead of being cut.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"

namespace rt::amf0 {

inline constexpr std::size_t kMaxEncodeDepth = 64;

// Appends values and the wire's bare primitives to one byte buffer. A failed write
// leaves the buffer as it was before that write.
class Writer {
 public:
  Status write(const Value& value);

  void writeU8(std::uint8_t v) { *room(1) = static_cast<char>(v); }
  void writeU16(std::uint16_t v);
  void writeU32(std::uint32_t v);
  void writeDouble(double v);
  Status writeUtf8(std::string_view text);  // 16-bit length, then the bytes
  // Overwrites four bytes written earlier, for a length known only afterwards.
  void patchU32(std::size_t at, std::uint32_t v);

  std::size_t size() const { return used_; }
  // Forgets the bytes written but keeps the buffer, for a writer used message after message.
  void clear() { used_ = 0; }
  std::string_view bytes() const { return {out_.data(), used_}; }
  std::string take() {
    out_.resize(used_);
    used_ = 0;
    return std::move(out_);
  }

 private:
  // `count` writable bytes at the end of what is written so far.
  char* room(std::size_t count) {
    if (out_.size() - used_ < count) grow(count);
    char* p = out_.data() + used_;
    used_ += count;
    return p;
  }
  void reserveAhead(std::size_t count) {
    if (out_.size() - used_ < count) grow(count);
  }
  void grow(std::size_t count);
  bool writeValue(const Value& value, std::size_t depth);
  // What writeValue leaves: containers, long texts, XML and dates.
  bool writeOther(const Value& value, std::size_t depth);
  bool writeProperties(const Properties& properties, std::size_t depth);
  // A length-prefixed text; `what` names it in the error when it is too long.
  bool writeText(std::string_view text, std::size_t lengthBytes, const char* what) {
    const std::size_t limit = lengthBytes == 2 ? 0xFFFF : 0xFFFFFFFF;
    if (text.size() > limit) return failTooLong(what, text.size(), limit);
    char* p = room(lengthBytes + text.size());
    for (std::size_t i = lengthBytes; i-- > 0;) *p++ = static_cast<char>(text.size() >> (8 * i));
    copyText(p, text);
    return true;
  }
  // Names and texts are mostly short: copied inline in at most two overlapping moves
  // instead of a call to memcpy for a few bytes.
  static void copyText(char* to, std::string_view text) {
    const char* from = text.data();
    const std::size_t n = text.size();
    if (n >= 16 && n <= 32) {
      std::memcpy(to, from, 16);
      std::memcpy(to + n - 16, from + n - 16, 16);
    } else if (n >= 8 && n < 16) {
      std::memcpy(to, from, 8);
      std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
      std::memcpy(to, from, 4);
      std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n > 0 && n < 4) {
      to[0] = from[0];
      to[n / 2] = from[n / 2];
      to[n - 1] = from[n - 1];
    } else if (n > 32) {
      std::memcpy(to, from, n);
    }
  }
  [[gnu::cold]] bool failTooLong(const char* what, std::size_t length, std::size_t limit);
  [[gnu::cold]] bool failTooDeep();
  [[gnu::cold]] bool fail(std::string message);

  // The room made so far: its first used_ bytes are the ones written. It is kept through
  // clear(), so a reused writer writes into memory it has already made.
  std::string out_;
  std::size_t used_ = 0;
  Error error_;
};

Result<std::string> encode(const Value& value);
// Values one after another, as an RTMP command message carries them.
Result<std::string> encodeAll(std::span<const Value> values);

}  // namespace rt::amf0
