/*
 * Reads and writes H.264 video tags. parseAvcVideoTag splits off the tag header; the remaining
 * data suits parseAvcConfig for a sequence header, or splitNalUnits for a NALU packet, which needs
 * the length size from that configuration. In the other direction, splitAnnexB cuts a byte stream
 * into units that the two build functions pack into tags. Parsed units are views, so the buffer
 * behind them must outlive them, while built tags and joined streams are strings of their own.
 */
#include "runtime/media/avc_tag.h"

#include "runtime/net/rtmp/byte_order.h"

namespace rt::media {
namespace {

constexpr std::size_t kHeaderSize = 5;
constexpr int kSps = 7;
constexpr int kPps = 8;
// Far beyond any real SPS/PPS; bounds what a hostile record can make us keep.
constexpr std::size_t kMaxParameterSets = 32;

std::uint8_t byteAt(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// One unit: its first byte must have the forbidden bit clear and a type the stream may carry.
Status checkUnit(std::string_view unit, std::size_t offset) {
  if (unit.empty()) return makeError("empty NAL unit", offset);
  if (byteAt(unit, 0) & 0x80) return makeError("NAL unit with the forbidden bit set", offset);
  const int type = nalUnitType(unit);
  // The five type bits can also hold 24 to 31, which are refused here together with 0.
  if (type == 0 || type > 23) return makeError("reserved NAL unit type " + std::to_string(type), offset);
  return {};
}

// Reads count sets, each a two-byte big-endian length and a unit, and leaves pos behind the last
// one, where parseAvcConfig goes on. pos must not be beyond the end of the record on entry, or the
// subtractions in the checks would wrap around.
Result<std::vector<std::string_view>> readParameterSets(std::string_view record, std::size_t& pos, std::size_t count,
                                                        int expectedType, std::size_t base) {
  std::vector<std::string_view> sets;
  for (std::size_t i = 0; i < count; ++i) {
    if (record.size() - pos < 2) return makeError("truncated parameter set length", base + pos);
    const std::size_t length = (std::size_t{byteAt(record, pos)} << 8) | byteAt(record, pos + 1);
    pos += 2;
    if (record.size() - pos < length) return makeError("parameter set longer than the record", base + pos - 2);
    const auto unit = record.substr(pos, length);
    // A set of length 0 gets this far and is refused here as an empty unit.
    if (auto s = checkUnit(unit, base + pos); !s) return s.error();
    if (nalUnitType(unit) != expectedType)
      return makeError("parameter set of NAL unit type " + std::to_string(nalUnitType(unit)), base + pos);
    sets.push_back(unit);
    pos += length;
  }
  return sets;
}

}  // namespace

Result<AvcVideoTag> parseAvcVideoTag(std::string_view payload) {
  if (payload.size() < kHeaderSize) return makeError("video tag shorter than its AVC header", payload.size());
  // The upper four bits are the frame type, the lower four the codec: 0x17 is a key frame in
  // H.264.
  const int frameType = byteAt(payload, 0) >> 4;
  const int codec = byteAt(payload, 0) & 0x0f;
  if (codec != kAvcCodecId) return makeError("video codec " + std::to_string(codec) + " is not H.264", 0);
  if (frameType < 1 || frameType > 5) return makeError("unknown video frame type " + std::to_string(frameType), 0);
  const int packetType = byteAt(payload, 1);
  if (packetType > 2) return makeError("unknown AVC packet type " + std::to_string(packetType), 1);
  AvcVideoTag tag;
  tag.keyFrame = frameType == 1;
  tag.packetType = static_cast<AvcPacketType>(packetType);
  std::uint32_t cts = rt::rtmp::bytes::readU24(rt::rtmp::bytes::data(payload) + 2);
  // Fills the top byte with ones when bit 23 is set: FF FF FE becomes FFFFFFFE, which is -2 ms.
  tag.compositionTime = static_cast<std::int32_t>((cts & 0x800000) ? (cts | 0xff000000u) : cts);  // signed 24-bit
  tag.data = payload.substr(kHeaderSize);
  return tag;
}

Result<AvcConfig> parseAvcConfig(std::string_view record, std::size_t base) {
  // Six bytes hold the fixed fields and the SPS count, so the reads up to that count need no
  // further check.
  if (record.size() < 6) return makeError("truncated AVC configuration record", base + record.size());
  if (byteAt(record, 0) != 1) return makeError("AVC configuration version " + std::to_string(byteAt(record, 0)), base);
  AvcConfig config;
  config.profile = byteAt(record, 1);
  config.compatibility = byteAt(record, 2);
  config.level = byteAt(record, 3);
  // The two low bits hold the size minus one: 3 means four bytes, and 2 would mean three, which is
  // refused.
  config.nalLengthSize = (byteAt(record, 4) & 0x03) + 1;
  if (config.nalLengthSize == 3) return makeError("NAL length size 3 is not allowed", base + 4);
  std::size_t pos = 5;
  // Five bits hold at most 31, so this count needs no comparison with kMaxParameterSets, unlike
  // the PPS count, which has a whole byte.
  const std::size_t spsCount = byteAt(record, pos++) & 0x1f;
  if (spsCount == 0) return makeError("AVC configuration without SPS", base + 5);
  auto sps = readParameterSets(record, pos, spsCount, kSps, base);
  if (!sps) return sps.error();
  // The sets may end exactly at the end of the record, and then there is no byte left to read the
  // count from.
  if (pos >= record.size()) return makeError("truncated AVC configuration record: no PPS count", base + pos);
  const std::size_t ppsCount = byteAt(record, pos++);
  // pos already stands behind the count, hence the - 1 in the offset.
  if (ppsCount == 0 || ppsCount > kMaxParameterSets) return makeError("bad PPS count " + std::to_string(ppsCount), base + pos - 1);
  auto pps = readParameterSets(record, pos, ppsCount, kPps, base);
  if (!pps) return pps.error();
  config.sps = std::move(*sps);
  config.pps = std::move(*pps);
  return config;  // profile-specific trailing fields (chroma format, bit depth) are not needed
}

Result<std::vector<std::string_view>> splitNalUnits(std::string_view data, int lengthSize, std::size_t base) {
  if (lengthSize != 1 && lengthSize != 2 && lengthSize != 4) return makeError("bad NAL length size", base);
  std::vector<std::string_view> units;
  std::size_t pos = 0;
  const std::size_t n = static_cast<std::size_t>(lengthSize);
  while (pos < data.size()) {
    if (data.size() - pos < n) return makeError("truncated NAL unit length", base + pos);
    std::size_t length = 0;
    // The highest byte comes first: 00 00 01 02 gives 258.
    for (std::size_t i = 0; i < n; ++i) length = (length << 8) | byteAt(data, pos + i);
    pos += n;
    // Compares with what is left instead of adding length to pos, as a four-byte length could
    // overflow the sum where size_t has 32 bits. The offset names the length field, not the unit.
    if (data.size() - pos < length) return makeError("NAL unit longer than the tag", base + pos - n);
    const auto unit = data.substr(pos, length);
    if (auto s = checkUnit(unit, base + pos); !s) return s.error();
    units.push_back(unit);
    pos += length;
  }
  // Only empty data ends up here, as a length of 0 already fails in checkUnit.
  if (units.empty()) return makeError("NALU packet without NAL units", base);
  return units;
}

// start is npos until the first start code, so bytes before it are dropped and a stream without
// one gives no units. 00 00 00 01 67 42 00 00 01 68 gives the units 67 42 and 68.
std::vector<std::string_view> splitAnnexB(std::string_view stream) {
  std::vector<std::string_view> units;
  std::size_t start = std::string_view::npos;
  std::size_t i = 0;
  while (i + 2 < stream.size()) {
    if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
      if (start != std::string_view::npos) {
        std::size_t end = i;
        while (end > start && stream[end - 1] == 0) --end;  // the zero of a 4-byte start code, trailing zeros
        if (end > start) units.push_back(stream.substr(start, end - start));
      }
      i += 3;
      start = i;
    } else {
      ++i;
    }
  }
  // The last unit has no start code behind it to close it in the loop, so it runs to the end of
  // the stream.
  if (start != std::string_view::npos && start < stream.size()) units.push_back(stream.substr(start));
  return units;
}

std::string joinAnnexB(const std::vector<std::string_view>& units) {
  std::string out;
  for (auto u : units) {
    // The explicit length is needed because the literal begins with a zero byte and would
    // otherwise be appended as an empty string.
    out.append("\0\0\0\1", 4);
    out += u;
  }
  return out;
}

Result<std::string> buildAvcSequenceHeader(const std::vector<std::string_view>& sps,
                                           const std::vector<std::string_view>& pps) {
  // Bytes 1 to 3 of the first SPS are copied into the record below, so it must have at least four.
  if (sps.empty() || sps.front().size() < 4) return makeError("no usable SPS for the sequence header");
  if (pps.empty()) return makeError("no PPS for the sequence header");
  if (sps.size() > kMaxParameterSets || pps.size() > kMaxParameterSets) return makeError("too many parameter sets");
  std::string out;
  out += static_cast<char>(0x10 | kAvcCodecId);  // key frame, H.264
  out.append("\0\0\0\0", 4);                     // sequence header, composition time 0
  out += static_cast<char>(1);                   // configuration version
  out += sps.front().substr(1, 3);               // profile, compatibility, level from the SPS
  // The low two bits are 3, the length size minus one. This must match the four-byte lengths that
  // buildAvcNaluTag writes, since a reader splits those tags by this value.
  out += static_cast<char>(0xff);                // 4-byte NAL lengths
  out += static_cast<char>(0xe0 | static_cast<unsigned>(sps.size()));
  for (auto s : sps) {
    rt::rtmp::bytes::putU16(out, static_cast<std::uint32_t>(s.size()));
    out += s;
  }
  out += static_cast<char>(pps.size());
  for (auto p : pps) {
    rt::rtmp::bytes::putU16(out, static_cast<std::uint32_t>(p.size()));
    out += p;
  }
  return out;
}

std::string buildAvcNaluTag(bool keyFrame, std::int32_t compositionTime, const std::vector<std::string_view>& units) {
  std::string out;
  out += static_cast<char>((keyFrame ? 0x10 : 0x20) | kAvcCodecId);
  out += static_cast<char>(AvcPacketType::Nalu);
  // The mask keeps the low 24 bits, so -2 is written as FF FF FE, and parseAvcVideoTag restores
  // the sign.
  rt::rtmp::bytes::putU24(out, static_cast<std::uint32_t>(compositionTime) & 0xffffff);
  for (auto u : units) {
    rt::rtmp::bytes::putU32(out, static_cast<std::uint32_t>(u.size()));
    out += u;
  }
  return out;
}

}  // namespace rt::media
