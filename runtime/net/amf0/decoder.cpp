#include "runtime/net/amf0/decoder.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "runtime/net/amf0/markers.h"

namespace rt::amf0 {
namespace {

std::uint16_t loadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t loadU32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

double loadDouble(const std::uint8_t* p) {
  const std::uint64_t bits = (std::uint64_t{loadU32(p)} << 32) | loadU32(p + 4);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

constexpr std::size_t kFirstPropertyCapacity = 4;

std::string hexByte(std::uint8_t b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", b);
  return buf;
}

}  // namespace

bool Reader::fail(std::string message, std::size_t at) {
  error_ = makeError(std::move(message), at);
  return false;
}

bool Reader::failTruncated(std::size_t count) {
  return fail("truncated: " + std::to_string(count) + " bytes needed, " + std::to_string(end_ - pos_) + " left",
              pos_);
}

bool Reader::failTooManyNodes(std::size_t at) {
  return fail("more than " + std::to_string(limits_.maxNodes) + " values", at);
}

// Reads a length of `lengthBytes` (2 or 4) and that many bytes of text.
bool Reader::readText(std::string& out, std::size_t lengthBytes) {
  const std::size_t at = pos_;
  if (!need(lengthBytes)) return false;
  const std::size_t length = lengthBytes == 2 ? loadU16(bytes_.data() + pos_) : loadU32(bytes_.data() + pos_);
  pos_ += lengthBytes;
  if (end_ - pos_ < length) {
    pos_ = at;
    return fail("text of " + std::to_string(length) + " bytes exceeds the " + std::to_string(end_ - at - lengthBytes) +
                    " bytes left",
                at);
  }
  textBytes_ += length;
  if (textBytes_ > limits_.maxTextBytes) {
    pos_ = at;
    return fail("more than " + std::to_string(limits_.maxTextBytes) + " bytes of text", at);
  }
  out.append(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
  pos_ += length;
  return true;
}

// Named properties up to the empty name followed by the object-end marker. An empty
// name followed by any other marker is an ordinary property with an empty name.
bool Reader::readProperties(Properties& out, std::size_t depth) {
  for (;;) {
    const std::size_t at = pos_;
    if (end_ - pos_ < 2) return fail("object without its end marker", at);
    if (loadU16(bytes_.data() + pos_) == 0) {
      if (end_ - pos_ < 3) return fail("object without its end marker", at);
      if (bytes_[pos_ + 2] == static_cast<std::uint8_t>(Marker::ObjectEnd)) {
        pos_ += 3;
        return true;
      }
    }
    // Records are mostly small: start at four rather than growing through one and two.
    if (out.empty()) out.reserve(kFirstPropertyCapacity);
    Property& property = out.emplace_back();
    if (!readText(property.key, 2)) return false;
    if (!readValue(property.value, depth + 1)) return false;
  }
}

bool Reader::readItems(std::vector<Value>& out, std::size_t depth) {
  const std::size_t at = pos_;
  if (!need(4)) return false;
  const std::uint32_t count = loadU32(bytes_.data() + pos_);
  // Every element takes at least its marker byte, so the count is checked before any allocation.
  if (count > end_ - pos_ - 4)
    return fail("strict array of " + std::to_string(count) + " elements exceeds the " +
                    std::to_string(end_ - pos_ - 4) + " bytes left",
                at);
  if (count > limits_.maxNodes - nodes_)
    return fail("more than " + std::to_string(limits_.maxNodes) + " values", at);
  pos_ += 4;
  out.resize(count);
  for (Value& item : out)
    if (!readValue(item, depth + 1)) return false;
  return true;
}

bool Reader::resolveReference(Value& out, std::size_t depth, std::size_t markerAt) {
  if (!need(2)) return false;
  const std::uint16_t index = loadU16(bytes_.data() + pos_);
  pos_ += 2;
  if (index >= refs_.size())
    return fail("reference to object " + std::to_string(index) + ", but only " + std::to_string(refs_.size()) +
                    " were read",
                markerAt);
  const RefEntry target = refs_[index];
  if (target.end == 0)
    return fail("reference to object " + std::to_string(index) + ", which is still being read", markerAt);

  // The copy is decoded again from the referenced bytes; its values count like any others.
  --nodes_;
  const std::size_t savedPos = pos_, savedEnd = end_;
  const bool savedReplaying = replaying_;
  pos_ = target.begin;
  end_ = target.end;
  replaying_ = true;
  const bool ok = readValue(out, depth);
  pos_ = savedPos;
  end_ = savedEnd;
  replaying_ = savedReplaying;
  if (!ok) {
    error_.message = "copy of object " + std::to_string(index) + ": " + error_.message;
    error_.offset = markerAt;
  }
  return ok;
}

bool Reader::readValue(Value& out, std::size_t depth) {
  const std::size_t at = pos_;
  if (depth > limits_.maxDepth) return fail("values nested deeper than " + std::to_string(limits_.maxDepth), at);
  if (pos_ >= end_) return fail("truncated: value marker missing", at);
  if (!countNode(at)) return false;
  const auto marker = static_cast<Marker>(bytes_[pos_++]);
  const std::uint8_t* p = bytes_.data() + pos_;

  // Complex values take a slot in the reference table when they begin (that is the
  // wire's numbering) and become referable once they are complete.
  auto beginComplex = [&]() -> std::size_t {
    if (replaying_) return static_cast<std::size_t>(-1);
    if (refs_.empty()) refs_.reserve(32);
    refs_.push_back({at, 0});
    return refs_.size() - 1;
  };
  auto endComplex = [&](std::size_t slot) {
    if (slot != static_cast<std::size_t>(-1)) refs_[slot].end = pos_;
  };

  switch (marker) {
    case Marker::Number:
      if (!need(8)) return false;
      out.type_ = Value::Type::Number;
      out.number_ = loadDouble(p);
      pos_ += 8;
      return true;
    case Marker::Boolean:
      if (!need(1)) return false;
      out.type_ = Value::Type::Boolean;
      out.flag_ = *p != 0;
      pos_ += 1;
      return true;
    case Marker::String:
    case Marker::LongString:
      out.type_ = Value::Type::String;
      return readText(out.text_, marker == Marker::String ? 2 : 4);
    case Marker::XmlDocument:
      out.type_ = Value::Type::Xml;
      return readText(out.text_, 4);
    case Marker::Null:
      out.type_ = Value::Type::Null;
      return true;
    case Marker::Undefined:
      return true;
    case Marker::Reference:
      return resolveReference(out, depth, at);
    case Marker::Object: {
      const std::size_t slot = beginComplex();
      out.type_ = Value::Type::Object;
      if (!readProperties(out.properties_, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::EcmaArray: {
      const std::size_t slot = beginComplex();
      // The count is only a hint (senders disagree on it); the end marker closes the array.
      if (!need(4)) return false;
      pos_ += 4;
      out.type_ = Value::Type::EcmaArray;
      if (!readProperties(out.properties_, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::TypedObject: {
      const std::size_t slot = beginComplex();
      out.type_ = Value::Type::TypedObject;
      if (!readText(out.text_, 2)) return false;
      if (!readProperties(out.properties_, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::StrictArray: {
      const std::size_t slot = beginComplex();
      out.type_ = Value::Type::StrictArray;
      if (!readItems(out.items_, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::Date:
      if (!need(10)) return false;
      out.type_ = Value::Type::Date;
      out.number_ = loadDouble(p);
      out.timeZone_ = static_cast<std::int16_t>(loadU16(p + 8));
      pos_ += 10;
      return true;
    case Marker::ObjectEnd:
      return fail("object end marker outside an object", at);
    case Marker::AvmPlus:
      return fail("AMF3 value (AVM+ marker 0x11) where AMF0 is expected; only AMF0 is supported", at);
    case Marker::Unsupported:
      return fail("unsupported-type marker 0x0D carries no value", at);
    case Marker::MovieClip:
    case Marker::RecordSet:
      return fail("reserved marker " + hexByte(static_cast<std::uint8_t>(marker)), at);
  }
  return fail("unknown marker " + hexByte(static_cast<std::uint8_t>(marker)), at);
}

Result<Value> Reader::next() {
  const std::size_t begin = pos_;
  Value value;
  if (!readValue(value, 1)) {
    pos_ = begin;
    return error_;
  }
  return value;
}

Result<Value> Reader::nextWithin(std::size_t length) {
  const std::size_t begin = pos_;
  if (end_ - pos_ < length)
    return makeError("value of " + std::to_string(length) + " bytes exceeds the " + std::to_string(end_ - pos_) +
                         " bytes left",
                     pos_);
  const std::size_t savedEnd = end_;
  end_ = pos_ + length;
  Value value;
  const bool ok = readValue(value, 1);
  const std::size_t stoppedAt = pos_;
  end_ = savedEnd;
  if (!ok) {
    pos_ = begin;
    return error_;
  }
  if (stoppedAt != begin + length) {
    pos_ = begin;
    return makeError("value ends " + std::to_string(begin + length - stoppedAt) + " bytes before its stated length",
                     stoppedAt);
  }
  return value;
}

Result<std::uint8_t> Reader::readU8() {
  if (!need(1)) return error_;
  return bytes_[pos_++];
}

Result<std::uint16_t> Reader::readU16() {
  if (!need(2)) return error_;
  const std::uint16_t v = loadU16(bytes_.data() + pos_);
  pos_ += 2;
  return v;
}

Result<std::uint32_t> Reader::readU32() {
  if (!need(4)) return error_;
  const std::uint32_t v = loadU32(bytes_.data() + pos_);
  pos_ += 4;
  return v;
}

Result<std::string> Reader::readUtf8() {
  std::string text;
  if (!readText(text, 2)) return error_;
  return text;
}

Result<Value> decode(Bytes bytes, DecodeLimits limits) {
  Reader reader(bytes, limits);
  auto value = reader.next();
  if (value.ok() && !reader.atEnd())
    return makeError(std::to_string(reader.remaining()) + " bytes after the value", reader.offset());
  return value;
}

Result<std::vector<Value>> decodeAll(Bytes bytes, DecodeLimits limits) {
  Reader reader(bytes, limits);
  std::vector<Value> values;
  while (!reader.atEnd()) {
    auto value = reader.next();
    if (!value.ok()) return value.error();
    values.push_back(std::move(value).value());
  }
  return values;
}

}  // namespace rt::amf0
