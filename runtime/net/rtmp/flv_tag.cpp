/*
 * Walks and writes runs of FLV tags, in aggregate messages and in whole files. readTags() does the
 * walking for both: splitAggregate() starts it at 0 and then shifts the times, parseFlvFile()
 * starts it behind the file header. The tags returned are views into the caller's buffer, which
 * must outlive them. One truncated tag fails the whole run, with no partial list.
 */
#include "runtime/net/rtmp/flv_tag.h"

#include <algorithm>

#include "runtime/net/rtmp/byte_order.h"

namespace rt::rtmp {
namespace {
constexpr std::size_t kTagHeaderSize = 11;
constexpr std::size_t kPreviousTagSizeField = 4;

bool isKnownTagType(std::uint8_t t) { return t == 8 || t == 9 || t == 18; }

// Reads tags from `body` starting at `pos`, until its end.
Result<std::vector<FlvTag>> readTags(std::string_view body, std::size_t pos) {
  std::vector<FlvTag> tags;
  const auto* p = bytes::data(body);
  while (pos < body.size()) {
    if (body.size() - pos < kTagHeaderSize) return makeError("truncated FLV tag header", pos);
    const std::uint8_t type = p[pos] & 0x1f;  // the upper bits are filter/reserved flags
    const std::size_t size = bytes::readU24(p + pos + 1);
    // The low 24 bits come first and the top 8 after them: bytes 00 00 10 01 give 0x01000010.
    const std::uint32_t time = bytes::readU24(p + pos + 4) | (std::uint32_t{p[pos + 7]} << 24);
    // The subtraction cannot wrap, as the check above left at least 11 bytes.
    if (body.size() - pos - kTagHeaderSize < size) return makeError("FLV tag longer than its container", pos);
    // Tags of other types are dropped but still stepped over.
    if (isKnownTagType(type))
      tags.push_back(FlvTag{static_cast<TagType>(type), time, body.substr(pos + kTagHeaderSize, size)});
    pos += kTagHeaderSize + size;
    // The trailing previous-tag size is optional at the very end of an aggregate.
    pos += std::min(kPreviousTagSizeField, body.size() - pos);
  }
  return tags;
}
}  // namespace

Result<std::vector<FlvTag>> splitAggregate(std::string_view body, std::uint32_t aggregateTimestamp) {
  auto tags = readTags(body, 0);
  if (!tags || tags->empty()) return tags;
  const std::uint32_t first = tags->front().timestamp;
  // Sub-tags at 500 and 520 in an aggregate at 1000 come out at 1000 and 1020.
  for (auto& tag : *tags) tag.timestamp = aggregateTimestamp + (tag.timestamp - first);
  return tags;
}

void appendFlvTag(std::string& out, const FlvTag& tag) {
  bytes::putU8(out, static_cast<std::uint8_t>(tag.type));
  bytes::putU24(out, static_cast<std::uint32_t>(tag.payload.size()));
  bytes::putU24(out, tag.timestamp & 0xffffff);
  bytes::putU8(out, tag.timestamp >> 24);
  bytes::putU24(out, 0);
  out += tag.payload;
  bytes::putU32(out, static_cast<std::uint32_t>(kTagHeaderSize + tag.payload.size()));
}

Result<std::vector<FlvTag>> parseFlvFile(std::string_view file) {
  if (file.size() < 9 || file.substr(0, 3) != "FLV") return makeError("not an FLV file", 0);
  const std::size_t headerSize = bytes::readU32(bytes::data(file) + 5);
  if (headerSize < 9 || headerSize + kPreviousTagSizeField > file.size())
    return makeError("bad FLV header size", 5);
  // The first tag follows the header and one previous-tag size: a 9-byte header puts it at 13.
  return readTags(file, headerSize + kPreviousTagSizeField);
}

bool isVideoKeyFrame(const FlvTag& tag) {
  // The frame type is the upper half of the first byte, the codec the lower: 0x17 is a key frame
  // of codec 7.
  return tag.type == TagType::Video && !tag.payload.empty() && (static_cast<unsigned char>(tag.payload[0]) >> 4) == 1;
}

int videoCodecId(const FlvTag& tag) {
  if (tag.type != TagType::Video || tag.payload.empty()) return -1;
  return static_cast<unsigned char>(tag.payload[0]) & 0x0f;
}

int audioCodecId(const FlvTag& tag) {
  if (tag.type != TagType::Audio || tag.payload.empty()) return -1;
  return static_cast<unsigned char>(tag.payload[0]) >> 4;
}

}  // namespace rt::rtmp
