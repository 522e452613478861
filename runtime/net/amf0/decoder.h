#pragma once
// AMF0 decoding of untrusted bytes. Every length is checked against what remains, the
// nesting depth and the amount of decoded data are bounded (a reference is resolved by
// copying the value it points at, and that copy counts against the same budget), and
// bad input gives an error that names its byte offset. There is one parser: it reads
// into a Document (texts viewed in place), and an owning Value is built from that.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/markers.h"
#include "runtime/net/amf0/value.h"
#include "runtime/net/amf0/view.h"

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
// The reader only views the bytes: they must outlive it, and every view read from them.
class Reader {
 public:
  explicit Reader(Bytes bytes, DecodeLimits limits = {});
  explicit Reader(std::string_view bytes, DecodeLimits limits = {}) : Reader(asBytes(bytes), limits) {}

  std::size_t offset() const { return pos_; }
  std::size_t remaining() const { return end_ - pos_; }
  bool atEnd() const { return pos_ >= end_; }

  Result<Value> next();
  // The next value read into `document` (replacing what it held), without copying texts.
  Result<ValueView> nextView(Document& document);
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

  // One value into `document`, which is left empty on failure.
  bool readRoot(Document& document);
  // Each appends the nodes of one value (or of the properties or elements of the node at
  // `self`) to nodes_.
  bool readValue(std::size_t depth, const char* key, std::uint16_t keyLength);
  // The rest of readValue, for the marker at `at`, whose node is the last one.
  bool readOther(Marker marker, std::size_t depth, std::size_t at);
  bool readProperties(std::size_t self, std::size_t depth);
  bool readItems(std::size_t self, std::size_t depth);
  bool readText(const char*& text, std::uint32_t& length, std::size_t lengthBytes);
  bool resolveReference(std::size_t depth, std::size_t markerAt, const char* key, std::uint16_t keyLength);
  bool countNode(std::size_t at) { return ++valuesRead_ <= limits_.maxNodes || failTooManyNodes(at); }
  bool need(std::size_t count) { return end_ - pos_ >= count || failTruncated(count); }
  [[gnu::cold]] bool failTextTooLong(std::uint32_t stated, std::size_t lengthBytes);
  [[gnu::cold]] bool failTooMuchText();
  [[gnu::cold]] bool failTooManyNodes(std::size_t at);
  [[gnu::cold]] bool failTruncated(std::size_t count);
  [[gnu::cold]] bool fail(std::string message, std::size_t at);

  Bytes bytes_;
  std::size_t pos_ = 0;
  std::size_t end_;
  DecodeLimits limits_;
  std::size_t valuesRead_ = 0;
  std::size_t textBytes_ = 0;
  bool replaying_ = false;
  std::vector<RefEntry> refs_;
  std::vector<detail::Node>* nodes_ = nullptr;  // of the document being read into
  Document scratch_;  // for next(), reused from value to value
  Error error_;
};

// Exactly one value filling all of `bytes`.
Result<Value> decode(Bytes bytes, DecodeLimits limits = {});
inline Result<Value> decode(std::string_view bytes, DecodeLimits limits = {}) {
  return decode(asBytes(bytes), limits);
}
// Exactly one value filling all of `bytes`, read into `document`.
Result<ValueView> decodeView(Bytes bytes, Document& document, DecodeLimits limits = {});
inline Result<ValueView> decodeView(std::string_view bytes, Document& document, DecodeLimits limits = {}) {
  return decodeView(asBytes(bytes), document, limits);
}
// Every value of `bytes`, in order, sharing one reference table.
Result<std::vector<Value>> decodeAll(Bytes bytes, DecodeLimits limits = {});
inline Result<std::vector<Value>> decodeAll(std::string_view bytes, DecodeLimits limits = {}) {
  return decodeAll(asBytes(bytes), limits);
}

}  // namespace rt::amf0
