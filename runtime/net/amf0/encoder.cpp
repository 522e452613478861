/*
 * Writes values as AMF0 into one growing buffer, out_, of which the first used_ bytes are written.
 * write hands a value to writeValue, which stores scalars and short strings itself and passes the
 * rest to writeOther; containers come back to writeValue one level deeper. Fixed-size fields ask
 * room for their exact size and then store through the put helpers. Failures return false with the
 * reason in error_, and write goes back to where the value began. Repeated objects are written out
 * in full, without reference markers.
 */
#include "runtime/net/amf0/encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/net/amf0/markers.h"

namespace rt::amf0 {
// Overwrites four bytes already in the buffer and leaves used_ alone; at + 3 must lie inside out_.
void Writer::patchU32(std::size_t at, std::uint32_t v) {
  out_[at] = static_cast<char>(v >> 24);
  out_[at + 1] = static_cast<char>(v >> 16);
  out_[at + 2] = static_cast<char>(v >> 8);
  out_[at + 3] = static_cast<char>(v);
}

bool Writer::fail(std::string message) {
  error_ = makeError(std::move(message));
  return false;
}


namespace {

// Returns the place after the bytes, so that calls nest from the inside out: marker, then length,
// then text.
char* putU16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v >> 8);
  p[1] = static_cast<char>(v);
  return p + 2;
}

char* putU32(char* p, std::uint32_t v) {
  p[0] = static_cast<char>(v >> 24);
  p[1] = static_cast<char>(v >> 16);
  p[2] = static_cast<char>(v >> 8);
  p[3] = static_cast<char>(v);
  return p + 4;
}

char* putDouble(char* p, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  p = putU32(p, static_cast<std::uint32_t>(bits >> 32));
  return putU32(p, static_cast<std::uint32_t>(bits));
}

char* putMarker(char* p, Marker m) {
  *p = static_cast<char>(m);
  return p + 1;
}

}  // namespace

void Writer::writeU16(std::uint16_t v) { putU16(room(2), v); }
void Writer::writeU32(std::uint32_t v) { putU32(room(4), v); }
void Writer::writeDouble(double v) { putDouble(room(8), v); }

Status Writer::writeUtf8(std::string_view text) {
  if (!writeText(text, 2, "text")) return error_;
  return {};
}

// While a value is written the buffer runs ahead of the bytes written (used_), so that
// each field costs a bounds check and stores rather than a string append.
// Room for a container's content is made once, from a typical size per entry, so
// that the buffer does not grow step by step through it.
constexpr std::size_t kTypicalPropertyBytes = 32;
constexpr std::size_t kTypicalItemBytes = 16;

void Writer::grow(std::size_t count) {
  // The largest of the four wins: with a size and capacity of 256, 250 bytes used and 20 more
  // needed, that is 512. Resizing may move the buffer, so pointers taken before it are void.
  out_.resize(std::max({out_.capacity(), out_.size() * 2, used_ + count, std::size_t{256}}));
}

bool Writer::failTooLong(const char* what, std::size_t length, std::size_t limit) {
  return fail(std::string(what) + " of " + std::to_string(length) + " bytes exceeds " + std::to_string(limit));
}

bool Writer::failTooDeep() { return fail("values nested deeper than " + std::to_string(kMaxEncodeDepth)); }

// Scalars here, inlined into the loops over properties and elements; containers apart.
inline bool Writer::writeValue(const Value& value, std::size_t depth) {
  // Checked before anything of the value is stored. The outermost value has depth 1, its elements
  // depth 2.
  if (depth > kMaxEncodeDepth) return failTooDeep();
  switch (value.type_) {
    case Value::Type::Undefined:
      putMarker(room(1), Marker::Undefined);
      return true;
    case Value::Type::Null:
      putMarker(room(1), Marker::Null);
      return true;
    case Value::Type::Number:
      // Nine bytes: the marker and the eight of the double.
      putDouble(putMarker(room(9), Marker::Number), value.number_);
      return true;
    case Value::Type::Boolean:
      *putMarker(room(2), Marker::Boolean) = value.flag_ ? 1 : 0;
      return true;
    case Value::Type::String: {
      const std::string& text = value.text_;
      // Too long for a 16-bit length: writeOther stores it as a LongString with a 32-bit one.
      if (text.size() > kMaxShortStringLength) break;
      // Marker, length and bytes in one piece.
      char* p = putU16(putMarker(room(3 + text.size()), Marker::String), static_cast<std::uint16_t>(text.size()));
      copyText(p, text);
      return true;
    }
    default:
      break;
  }
  return writeOther(value, depth);
}

bool Writer::writeProperties(const Properties& properties, std::size_t depth) {
  // Only an estimate: ten properties ask for 320 bytes, and longer ones can still grow the buffer.
  reserveAhead(properties.size() * kTypicalPropertyBytes);
  for (const Property& p : properties)
    if (!writeText(p.key, 2, "property name") || !writeValue(p.value, depth + 1)) return false;
  // An empty name and the end marker, written also for a container without properties.
  putMarker(putU16(room(3), 0), Marker::ObjectEnd);
  return true;
}

bool Writer::writeOther(const Value& value, std::size_t depth) {
  switch (value.type()) {
    case Value::Type::String:
      putMarker(room(1), Marker::LongString);
      return writeText(value.text_, 4, "string");
    case Value::Type::Xml:
      putMarker(room(1), Marker::XmlDocument);
      return writeText(value.text_, 4, "XML document");
    case Value::Type::Date:
      putU16(putDouble(putMarker(room(11), Marker::Date), value.number_), static_cast<std::uint16_t>(value.timeZone_));
      return true;
    case Value::Type::Object:
      putMarker(room(1), Marker::Object);
      return writeProperties(value.properties_, depth);
    case Value::Type::EcmaArray:
      putU32(putMarker(room(5), Marker::EcmaArray), static_cast<std::uint32_t>(value.properties_.size()));
      return writeProperties(value.properties_, depth);
    case Value::Type::TypedObject:
      putMarker(room(1), Marker::TypedObject);
      return writeText(value.text_, 2, "class name") && writeProperties(value.properties_, depth);
    case Value::Type::StrictArray: {
      const auto& items = value.items_;
      if (items.size() > std::numeric_limits<std::uint32_t>::max()) return fail("strict array too long");
      // The count must be exact, as no end marker follows the elements.
      putU32(putMarker(room(5), Marker::StrictArray), static_cast<std::uint32_t>(items.size()));
      reserveAhead(items.size() * kTypicalItemBytes);
      for (const Value& item : items)
        if (!writeValue(item, depth + 1)) return false;
      return true;
    }
    case Value::Type::Undefined:
    case Value::Type::Null:
    case Value::Type::Number:
    case Value::Type::Boolean:
      break;  // written by writeValue
  }
  return fail("unknown value type");
}

Status Writer::write(const Value& value) {
  const std::size_t before = used_;
  if (!writeValue(value, 1)) {
    // Drops whatever part of the value was written, so values written earlier stay whole and the
    // writer can go on.
    used_ = before;
    return error_;
  }
  return {};
}

Result<std::string> encode(const Value& value) {
  Writer writer;
  if (auto status = writer.write(value); !status) return status.error();
  return writer.take();
}

Result<std::string> encodeAll(std::span<const Value> values) {
  Writer writer;
  // All values share one buffer; the first failure gives up the whole result.
  for (const Value& value : values)
    if (auto status = writer.write(value); !status) return status.error();
  return writer.take();
}

}  // namespace rt::amf0
