#include "runtime/net/amf0/encoder.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "runtime/net/amf0/markers.h"

namespace rt::amf0 {
void Writer::writeU16(std::uint16_t v) {
  const char b[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
  out_.append(b, 2);
}

void Writer::writeU32(std::uint32_t v) {
  const char b[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                     static_cast<char>(v)};
  out_.append(b, 4);
}

void Writer::writeDouble(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  writeU32(static_cast<std::uint32_t>(bits >> 32));
  writeU32(static_cast<std::uint32_t>(bits));
}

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

Status Writer::writeUtf8(std::string_view text) {
  if (text.size() > 0xFFFF) return makeError("text of " + std::to_string(text.size()) + " bytes exceeds 65535");
  writeU16(static_cast<std::uint16_t>(text.size()));
  out_.append(text);
  return {};
}

namespace {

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

// While a value is written the buffer runs ahead of the bytes written (used_), so that
// each field costs a bounds check and stores rather than a string append.
// Room for a container's content is made once, from a typical size per entry, so
// that the buffer does not grow step by step through it.
constexpr std::size_t kTypicalPropertyBytes = 32;
constexpr std::size_t kTypicalItemBytes = 16;

void Writer::grow(std::size_t count) {
  out_.resize(std::max({out_.capacity(), out_.size() * 2, used_ + count, std::size_t{256}}));
}

bool Writer::failTooLong(const char* what, std::size_t length, std::size_t limit) {
  return fail(std::string(what) + " of " + std::to_string(length) + " bytes exceeds " + std::to_string(limit));
}

bool Writer::failTooDeep() { return fail("values nested deeper than " + std::to_string(kMaxEncodeDepth)); }

bool Writer::writeProperties(const Properties& properties, std::size_t depth) {
  reserveAhead(properties.size() * kTypicalPropertyBytes);
  for (const Property& p : properties)
    if (!writeText(p.key, 2, "property name") || !writeValue(p.value, depth + 1)) return false;
  putMarker(putU16(room(3), 0), Marker::ObjectEnd);
  return true;
}

bool Writer::writeValue(const Value& value, std::size_t depth) {
  if (depth > kMaxEncodeDepth) return failTooDeep();
  switch (value.type()) {
    case Value::Type::Undefined:
      putMarker(room(1), Marker::Undefined);
      return true;
    case Value::Type::Null:
      putMarker(room(1), Marker::Null);
      return true;
    case Value::Type::Number:
      putDouble(putMarker(room(9), Marker::Number), value.number_);
      return true;
    case Value::Type::Boolean:
      *putMarker(room(2), Marker::Boolean) = value.flag_ ? 1 : 0;
      return true;
    case Value::Type::String: {
      const std::string& text = value.text_;
      if (text.size() > kMaxShortStringLength) {
        putMarker(room(1), Marker::LongString);
        return writeText(text, 4, "string");
      }
      // Marker, length and bytes in one piece.
      char* p = putU16(putMarker(room(3 + text.size()), Marker::String), static_cast<std::uint16_t>(text.size()));
      std::memcpy(p, text.data(), text.size());
      return true;
    }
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
      putU32(putMarker(room(5), Marker::StrictArray), static_cast<std::uint32_t>(items.size()));
      reserveAhead(items.size() * kTypicalItemBytes);
      for (const Value& item : items)
        if (!writeValue(item, depth + 1)) return false;
      return true;
    }
  }
  return fail("unknown value type");
}

Status Writer::write(const Value& value) {
  const std::size_t before = out_.size();
  used_ = before;
  const bool ok = writeValue(value, 1);
  out_.resize(ok ? used_ : before);
  if (!ok) return error_;
  return {};
}

Result<std::string> encode(const Value& value) {
  Writer writer;
  if (auto status = writer.write(value); !status) return status.error();
  return writer.take();
}

Result<std::string> encodeAll(std::span<const Value> values) {
  Writer writer;
  for (const Value& value : values)
    if (auto status = writer.write(value); !status) return status.error();
  return writer.take();
}

}  // namespace rt::amf0
