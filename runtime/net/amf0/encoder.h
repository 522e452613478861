#pragma once
// AMF0 encoding. Strings longer than 65535 bytes go out as long strings; what the wire
// cannot carry (a property name or class name over 65535 bytes, nesting deeper than the
// decoder accepts) is refused instead of being cut.

#include <cstddef>
#include <cstdint>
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

  void writeU8(std::uint8_t v) { out_.push_back(static_cast<char>(v)); }
  void writeU16(std::uint16_t v);
  void writeU32(std::uint32_t v);
  void writeDouble(double v);
  Status writeUtf8(std::string_view text);  // 16-bit length, then the bytes
  // Overwrites four bytes written earlier, for a length known only afterwards.
  void patchU32(std::size_t at, std::uint32_t v);

  std::size_t size() const { return out_.size(); }
  const std::string& bytes() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  bool writeValue(const Value& value, std::size_t depth);
  bool writeProperties(const Properties& properties, std::size_t depth);
  bool writeText(std::string_view text, std::size_t lengthBytes, const char* what);
  bool fail(std::string message);

  std::string out_;
  Error error_;
};

Result<std::string> encode(const Value& value);
// Values one after another, as an RTMP command message carries them.
Result<std::string> encodeAll(std::span<const Value> values);

}  // namespace rt::amf0
