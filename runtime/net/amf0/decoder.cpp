/*
 * Decodes AMF0 in one recursive pass that appends a flat, preorder list of nodes to a Document.
 * The public calls that read values go through readRoot to readValue, which handles scalars and
 * references and hands other markers to readOther; containers recurse back into readValue. pos_
 * and end_ bound the bytes being read, and following a reference moves both for a while. The
 * internal readers report failure by returning false with the details in error_, which the public
 * calls turn into a Result. The value and text counters run for the reader's whole life, so its
 * limits cover all its values together.
 */
#include "runtime/net/amf0/decoder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "runtime/net/amf0/markers.h"

namespace rt::amf0 {
namespace {

std::uint16_t loadU16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

std::uint32_t loadU32(const std::uint8_t* p) {
  // Each byte is widened before shifting, as a byte of 0x80 or more shifted by 24 would not fit a
  // signed int.
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

double loadDouble(const std::uint8_t* p) {
  const std::uint64_t bits = (std::uint64_t{loadU32(p)} << 32) | loadU32(p + 4);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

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

bool Reader::failTextTooLong(std::uint32_t stated, std::size_t lengthBytes) {
  return fail("text of " + std::to_string(stated) + " bytes exceeds the " + std::to_string(end_ - pos_ - lengthBytes) +
                  " bytes left",
              pos_);
}

bool Reader::failTooMuchText() { return fail("more than " + std::to_string(limits_.maxTextBytes) + " bytes of text", pos_); }

bool Reader::failTooManyNodes(std::size_t at) {
  return fail("more than " + std::to_string(limits_.maxNodes) + " values", at);
}

// Reads a length of `lengthBytes` (2 or 4) and views that many bytes of text.
inline bool Reader::readText(const char*& text, std::uint32_t& length, std::size_t lengthBytes) {
  if (!need(lengthBytes)) return false;
  const std::uint32_t stated = lengthBytes == 2 ? loadU16(bytes_.data() + pos_) : loadU32(bytes_.data() + pos_);
  // need has made sure of the length field, so the subtraction cannot wrap. With 7 bytes left and
  // a 2-byte length, a text of 5 bytes fits and one of 6 fails.
  if (end_ - pos_ - lengthBytes < stated) return failTextTooLong(stated, lengthBytes);
  textBytes_ += stated;
  if (textBytes_ > limits_.maxTextBytes) return failTooMuchText();
  text = reinterpret_cast<const char*>(bytes_.data() + pos_ + lengthBytes);
  length = stated;
  // pos_ moves only on success, so a failed read leaves it at the length field.
  pos_ += lengthBytes + stated;
  return true;
}

// Named properties up to the empty name followed by the object-end marker. An empty
// name followed by any other marker is an ordinary property with an empty name.
bool Reader::readProperties(std::size_t self, std::size_t depth) {
  std::uint32_t count = 0;
  for (;;) {
    const std::size_t at = pos_;
    if (end_ - pos_ < 2) return fail("object without its end marker", at);
    if (loadU16(bytes_.data() + pos_) == 0) {
      if (end_ - pos_ < 3) return fail("object without its end marker", at);
      if (bytes_[pos_ + 2] == static_cast<std::uint8_t>(Marker::ObjectEnd)) {
        pos_ += 3;
        // Looked up only now, by index, because reading the properties may have moved the node
        // array. The subtree counts the node itself: an object with two numbers gets count 2 and
        // subtreeSize 3.
        detail::Node& node = (*nodes_)[self];
        node.count = count;
        node.subtreeSize = static_cast<std::uint32_t>(nodes_->size() - self);
        return true;
      }
    }
    const char* key = nullptr;
    std::uint32_t keyLength = 0;
    if (!readText(key, keyLength, 2)) return false;
    if (!readValue(depth + 1, key, static_cast<std::uint16_t>(keyLength))) return false;
    ++count;  // bounded by the node budget
  }
}

bool Reader::readItems(std::size_t self, std::size_t depth) {
  const std::size_t at = pos_;
  if (!need(4)) return false;
  const std::uint32_t count = loadU32(bytes_.data() + pos_);
  // Every element takes at least its marker byte, so the count is checked before any allocation.
  if (count > end_ - pos_ - 4)
    return fail("strict array of " + std::to_string(count) + " elements exceeds the " +
                    std::to_string(end_ - pos_ - 4) + " bytes left",
                at);
  // valuesRead_ is at most maxNodes here, as this array was itself counted, so the subtraction
  // cannot wrap. With a limit of 10 and 8 values read, the array included, 2 elements pass and 3
  // fail.
  if (count > limits_.maxNodes - valuesRead_)
    return fail("more than " + std::to_string(limits_.maxNodes) + " values", at);
  pos_ += 4;
  // Room for the elements at once, still growing geometrically for arrays in arrays.
  if (nodes_->capacity() - nodes_->size() < count)
    nodes_->reserve(std::max(nodes_->size() + count, 2 * nodes_->capacity()));
  for (std::uint32_t i = 0; i < count; ++i)
    if (!readValue(depth + 1, nullptr, 0)) return false;
  detail::Node& node = (*nodes_)[self];
  node.count = count;
  node.subtreeSize = static_cast<std::uint32_t>(nodes_->size() - self);
  return true;
}

bool Reader::resolveReference(std::size_t depth, std::size_t markerAt, const char* key, std::uint16_t keyLength) {
  if (!need(2)) return false;
  const std::uint16_t index = loadU16(bytes_.data() + pos_);
  pos_ += 2;
  // Indexes count complex values from 0 in the order they began, across values until the table is
  // reset.
  if (index >= refs_.size())
    return fail("reference to object " + std::to_string(index) + ", but only " + std::to_string(refs_.size()) +
                    " were read",
                markerAt);
  const RefEntry target = refs_[index];
  // An object that refers to itself or to a container around it stops here; copying it would never
  // end.
  if (target.end == 0)
    return fail("reference to object " + std::to_string(index) + ", which is still being read", markerAt);

  // The copy is decoded again from the referenced bytes; its values count like any others.
  --valuesRead_;
  // readValue counted the reference and will count the copy again, hence the decrement above. The
  // reading window now moves onto the bytes of the referenced value, marker included, and comes
  // back afterwards whether or not the copy succeeded.
  const std::size_t savedPos = pos_, savedEnd = end_;
  const bool savedReplaying = replaying_;
  pos_ = target.begin;
  end_ = target.end;
  replaying_ = true;
  // The copy takes the depth and the key of the reference, so it sits in the tree as if written
  // out there.
  const bool ok = readValue(depth, key, keyLength);
  pos_ = savedPos;
  end_ = savedEnd;
  replaying_ = savedReplaying;
  if (!ok) {
    // Nested copies stack their prefixes, and the offset ends up at the outermost reference, in
    // the bytes the caller was reading.
    error_.message = "copy of object " + std::to_string(index) + ": " + error_.message;
    error_.offset = markerAt;
  }
  return ok;
}

bool Reader::readValue(std::size_t depth, const char* key, std::uint16_t keyLength) {
  const std::size_t at = pos_;
  if (depth > limits_.maxDepth) return fail("values nested deeper than " + std::to_string(limits_.maxDepth), at);
  if (pos_ >= end_) return fail("truncated: value marker missing", at);
  // Counted before a node is appended, so the node array never outgrows the budget.
  if (!countNode(at)) return false;
  const auto marker = static_cast<Marker>(bytes_[pos_++]);
  // Leaves before a node is appended, because the copy brings its own.
  if (marker == Marker::Reference) return resolveReference(depth, at, key, keyLength);

  detail::Node& node = nodes_->emplace_back();
  node.key = key;
  node.keyLength = keyLength;
  node.subtreeSize = 1;
  const std::uint8_t* p = bytes_.data() + pos_;
  // Scalars here, kept small for the common case; containers and errors apart.
  switch (marker) {
    case Marker::Number:
      if (!need(8)) return false;
      node.type = Value::Type::Number;
      node.number = loadDouble(p);
      pos_ += 8;
      return true;
    case Marker::Boolean:
      if (!need(1)) return false;
      node.type = Value::Type::Boolean;
      node.flag = *p != 0;
      pos_ += 1;
      return true;
    case Marker::String:
      node.type = Value::Type::String;
      return readText(node.text, node.textLength, 2);
    case Marker::Null:
      node.type = Value::Type::Null;
      return true;
    case Marker::Undefined:
      node.type = Value::Type::Undefined;
      return true;
    default:
      return readOther(marker, depth, at);
  }
}

bool Reader::readOther(Marker marker, std::size_t depth, std::size_t at) {
  // An index survives growth of the node array, where the reference below does not.
  const std::size_t self = nodes_->size() - 1;
  // Not used once nodes after it are read: they may move the array.
  detail::Node& node = nodes_->back();
  const std::uint8_t* p = bytes_.data() + pos_;

  // Complex values take a slot in the reference table when they begin (that is the
  // wire's numbering) and become referable once they are complete.
  auto beginComplex = [&]() -> std::size_t {
    // A replayed value already has its slot; a second one would shift the numbers of all later
    // objects. The largest size_t stands for no slot.
    if (replaying_) return static_cast<std::size_t>(-1);
    if (refs_.empty()) refs_.reserve(32);
    // The entry begins at the marker's offset, so that a replay reads the value from its marker
    // on.
    refs_.push_back({at, 0});
    return refs_.size() - 1;
  };
  auto endComplex = [&](std::size_t slot) {
    // pos_ is just past the value here, which gives a replay its exact end.
    if (slot != static_cast<std::size_t>(-1)) refs_[slot].end = pos_;
  };

  switch (marker) {
    case Marker::LongString:
      node.type = Value::Type::String;
      return readText(node.text, node.textLength, 4);
    case Marker::XmlDocument:
      node.type = Value::Type::Xml;
      return readText(node.text, node.textLength, 4);
    case Marker::Object: {
      const std::size_t slot = beginComplex();
      node.type = Value::Type::Object;
      if (!readProperties(self, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::EcmaArray: {
      const std::size_t slot = beginComplex();
      // The count is only a hint (senders disagree on it); the end marker closes the array.
      if (!need(4)) return false;
      pos_ += 4;
      node.type = Value::Type::EcmaArray;
      if (!readProperties(self, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::TypedObject: {
      const std::size_t slot = beginComplex();
      node.type = Value::Type::TypedObject;
      std::uint32_t classNameLength = 0;
      if (!readText(node.text, classNameLength, 2)) return false;
      node.classNameLength = static_cast<std::uint16_t>(classNameLength);
      if (!readProperties(self, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::StrictArray: {
      const std::size_t slot = beginComplex();
      node.type = Value::Type::StrictArray;
      if (!readItems(self, depth)) return false;
      endComplex(slot);
      return true;
    }
    case Marker::Date:
      if (!need(10)) return false;
      node.type = Value::Type::Date;
      node.number = loadDouble(p);
      // The offset is signed on the wire, so 0xFFC4 becomes -60.
      node.timeZone = static_cast<std::int16_t>(loadU16(p + 8));
      pos_ += 10;
      return true;
    case Marker::Number:
    case Marker::Boolean:
    case Marker::String:
    case Marker::Null:
    case Marker::Undefined:
    case Marker::Reference:
      break;  // read by readValue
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
  // Reached by bytes that match no enumerator, such as 0x20.
  return fail("unknown marker " + hexByte(static_cast<std::uint8_t>(marker)), at);
}

// Node counts fit the nodes' 32-bit fields.
Reader::Reader(Bytes bytes, DecodeLimits limits) : bytes_(bytes), end_(bytes.size()), limits_(limits) {
  limits_.maxNodes = std::min<std::size_t>(limits_.maxNodes, std::numeric_limits<std::uint32_t>::max() - 1);
}

bool Reader::readRoot(Document& document) {
  const std::size_t begin = pos_;
  // Clearing keeps the capacity, so a reused document often allocates nothing. The first guess for
  // 800 bytes is 800 / 8 + 4 = 104 nodes.
  document.nodes_.clear();
  // Most values take several bytes per node; arrays make room for their elements themselves.
  if (document.nodes_.capacity() == 0) document.nodes_.reserve(std::min<std::size_t>(remaining() / 8 + 4, 4096));
  nodes_ = &document.nodes_;
  const bool ok = readValue(1, nullptr, 0);
  nodes_ = nullptr;
  if (!ok) {
    pos_ = begin;
    document.nodes_.clear();
  }
  return ok;
}

// The view points into both the document and the input bytes, so it holds only until either goes
// away or the document is read into again.
Result<ValueView> Reader::nextView(Document& document) {
  if (!readRoot(document)) return error_;
  return document.root();
}

Result<Value> Reader::next() {
  if (!readRoot(scratch_)) return error_;
  return scratch_.root().toValue();
}

Result<Value> Reader::nextWithin(std::size_t length) {
  const std::size_t begin = pos_;
  if (end_ - pos_ < length)
    return makeError("value of " + std::to_string(length) + " bytes exceeds the " + std::to_string(end_ - pos_) +
                         " bytes left",
                     pos_);
  const std::size_t savedEnd = end_;
  // Narrowing end_ makes the value's own reads stop at the stated length instead of the end of the
  // input.
  end_ = pos_ + length;
  const bool ok = readRoot(scratch_);
  const std::size_t stoppedAt = pos_;
  end_ = savedEnd;
  if (!ok) return error_;
  // A value that ends early is refused too: a 9-byte number in a stated length of 12 reports 3
  // bytes, and the reader goes back to the start.
  if (stoppedAt != begin + length) {
    pos_ = begin;
    return makeError("value ends " + std::to_string(begin + length - stoppedAt) + " bytes before its stated length",
                     stoppedAt);
  }
  return scratch_.root().toValue();
}

// The bare reads move pos_ only after their check passes, so a failed one can be reported without
// rewinding.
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
  const char* text = nullptr;
  std::uint32_t length = 0;
  if (!readText(text, length, 2)) return error_;
  // Copied out, as the text still points into the input; its bytes count against the text limit.
  return std::string(text, length);
}

Result<Value> decode(Bytes bytes, DecodeLimits limits) {
  Reader reader(bytes, limits);
  auto value = reader.next();
  if (value.ok() && !reader.atEnd())
    return makeError(std::to_string(reader.remaining()) + " bytes after the value", reader.offset());
  return value;
}

Result<ValueView> decodeView(Bytes bytes, Document& document, DecodeLimits limits) {
  Reader reader(bytes, limits);
  auto value = reader.nextView(document);
  if (value.ok() && !reader.atEnd()) {
    // The document is emptied so that a failed call does not leave a usable tree behind.
    document.clear();
    return makeError(std::to_string(reader.remaining()) + " bytes after the value", reader.offset());
  }
  return value;
}

Result<std::vector<Value>> decodeAll(Bytes bytes, DecodeLimits limits) {
  Reader reader(bytes, limits);
  std::vector<Value> values;
  // Empty input gives an empty list; one failing value discards those read before it.
  while (!reader.atEnd()) {
    auto value = reader.next();
    if (!value.ok()) return value.error();
    values.push_back(std::move(value).value());
  }
  return values;
}

}  // namespace rt::amf0
