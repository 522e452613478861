#pragma once
// AMF0 decoding of untrusted bytes. Every length is checked against what remains, the
// nesting depth and the amount of decoded data are bounded (a reference is resolved by
// copying the value it points at, and that copy counts against the same budget), and
// bad input gives an error that names its byte offset.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"

namespace rt::amf0 {

using Bytes = std::span<const std::uint8_t>;

inline Bytes asBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

struct DecodeLimits {
  std::size_t maxDepth = 64;  // a scalar at the top is depth 1
  std::size_t maxNodes = 100'000;  // values produced, copies made by references included
  std::size_t maxTextBytes = 16u << 20;  // bytes of strings, keys and class names produced
};

// Reads AMF0 values one after another from a byte span, as RTMP command messages and
// remoting bodies carry them. The reference table spans the values read until
// resetReferences(). After an error the reader stays where the failing value began.
// The reader only views the bytes: they must outlive it.
class Reader {
 public:
  explicit Reader(Bytes bytes, DecodeLimits limits = {}) : bytes_(bytes), end_(bytes.size()), limits_(limits) {}
  explicit Reader(std::string_view bytes, DecodeLimits limits = {}) : Reader(asBytes(bytes), limits) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  bool atEnd() const { return pos_ >= end_; }

  Result<Value> next();
  // One value that must fill exactly the next `length` bytes.
  Result<Value> nextWithin(std::size_t length);
  void resetReferences() { refs_.clear(); }

  // The wire's bare primitives (no marker), for the framings built around AMF0 values.
  Result<std::uint8_t> readU8();
  Result<std::uint16_t> readU16();
  Result<std::uint32_t> readU32();
  Result<std::string> readUtf8();  // 16-bit length, then the bytes

 private:
  struct RefEntry {
    std::size_t begin;
    std::size_t end;  // 0 while the value is still being read
  };

  // Each reads into a fresh (undefined) value.
  bool readValue(Value& out, std::size_t depth);
  bool readProperties(Properties& out, std::size_t depth);
  bool readItems(std::vector<Value>& out, std::size_t depth);
  bool readText(std::string& out, std::size_t lengthBytes);
  bool resolveReference(Value& out, std::size_t depth, std::size_t markerAt);
  bool countNode(std::size_t at) { return ++nodes_ <= limits_.maxNodes || failTooManyNodes(at); }
  bool need(std::size_t count) { return end_ - pos_ >= count || failTruncated(count); }
  [[gnu::cold]] bool failTooManyNodes(std::size_t at);
  [[gnu::cold]] bool failTruncated(std::size_t count);
  [[gnu::cold]] bool fail(std::string message, std::size_t at);

  Bytes bytes_;
  std::size_t pos_ = 0;
  std::size_t end_;
  DecodeLimits limits_;
  std::size_t nodes_ = 0;
  std::size_t textBytes_ = 0;
  bool replaying_ = false;
  std::vector<RefEntry> refs_;
  Error error_;
};

// Exactly one value filling all of `bytes`.
Result<Value> decode(Bytes bytes, DecodeLimits limits = {});
inline Result<Value> decode(std::string_view bytes, DecodeLimits limits = {}) {
  return decode(asBytes(bytes), limits);
}
// Every value of `bytes`, in order, sharing one reference table.
Result<std::vector<Value>> decodeAll(Bytes bytes, DecodeLimits limits = {});
inline Result<std::vector<Value>> decodeAll(std::string_view bytes, DecodeLimits limits = {}) {
  return decodeAll(asBytes(bytes), limits);
}

}  // namespace rt::amf0
