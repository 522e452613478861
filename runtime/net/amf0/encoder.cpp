#include "runtime/net/amf0/encoder.h"

#include <cstring>
#include <limits>

#include "runtime/net/amf0/markers.h"

namespace rt::amf0 {
namespace {
void putMarker(std::string& out, Marker m) { out.push_back(static_cast<char>(m)); }
}  // namespace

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

bool Writer::writeText(std::string_view text, std::size_t lengthBytes, const char* what) {
  if (lengthBytes == 2) {
    if (text.size() > 0xFFFF)
      return fail(std::string(what) + " of " + std::to_string(text.size()) + " bytes exceeds 65535");
    writeU16(static_cast<std::uint16_t>(text.size()));
  } else {
    if (text.size() > std::numeric_limits<std::uint32_t>::max())
      return fail(std::string(what) + " of " + std::to_string(text.size()) + " bytes exceeds 4 GiB");
    writeU32(static_cast<std::uint32_t>(text.size()));
  }
  out_.append(text);
  return true;
}

Status Writer::writeUtf8(std::string_view text) {
  if (!writeText(text, 2, "text")) return error_;
  return {};
}

bool Writer::writeProperties(const Properties& properties, std::size_t depth) {
  for (const Property& p : properties) {
    if (!writeText(p.key, 2, "property name") || !writeValue(p.value, depth + 1)) return false;
  }
  const char end[3] = {0, 0, static_cast<char>(Marker::ObjectEnd)};
  out_.append(end, 3);
  return true;
}

bool Writer::writeValue(const Value& value, std::size_t depth) {
  if (depth > kMaxEncodeDepth) return fail("values nested deeper than " + std::to_string(kMaxEncodeDepth));
  switch (value.type()) {
    case Value::Type::Undefined:
      putMarker(out_, Marker::Undefined);
      return true;
    case Value::Type::Null:
      putMarker(out_, Marker::Null);
      return true;
    case Value::Type::Number:
      putMarker(out_, Marker::Number);
      writeDouble(value.asNumber());
      return true;
    case Value::Type::Boolean:
      putMarker(out_, Marker::Boolean);
      writeU8(value.asBool() ? 1 : 0);
      return true;
    case Value::Type::String: {
      const bool isLong = value.text().size() > kMaxShortStringLength;
      putMarker(out_, isLong ? Marker::LongString : Marker::String);
      return writeText(value.text(), isLong ? 4 : 2, "string");
    }
    case Value::Type::Xml:
      putMarker(out_, Marker::XmlDocument);
      return writeText(value.text(), 4, "XML document");
    case Value::Type::Date:
      putMarker(out_, Marker::Date);
      writeDouble(value.dateMs());
      writeU16(static_cast<std::uint16_t>(value.dateTimeZone()));
      return true;
    case Value::Type::Object:
      putMarker(out_, Marker::Object);
      return writeProperties(value.properties(), depth);
    case Value::Type::EcmaArray:
      putMarker(out_, Marker::EcmaArray);
      writeU32(static_cast<std::uint32_t>(value.properties().size()));
      return writeProperties(value.properties(), depth);
    case Value::Type::TypedObject:
      putMarker(out_, Marker::TypedObject);
      return writeText(value.className(), 2, "class name") && writeProperties(value.properties(), depth);
    case Value::Type::StrictArray: {
      const auto& items = value.items();
      if (items.size() > std::numeric_limits<std::uint32_t>::max()) return fail("strict array too long");
      putMarker(out_, Marker::StrictArray);
      writeU32(static_cast<std::uint32_t>(items.size()));
      for (const Value& item : items)
        if (!writeValue(item, depth + 1)) return false;
      return true;
    }
  }
  return fail("unknown value type");
}

Status Writer::write(const Value& value) {
  const std::size_t before = out_.size();
  if (!writeValue(value, 1)) {
    out_.resize(before);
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
  for (const Value& value : values)
    if (auto status = writer.write(value); !status) return status.error();
  return writer.take();
}

}  // namespace rt::amf0
