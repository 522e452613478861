#pragma once
// H.264 in FLV video tags: the tag header (frame type, codec id 7, packet type, composition
// time), the AVC decoder configuration record of the sequence header, and length-prefixed
// NAL units. Parsers take untrusted bytes and name the offset of what they refuse.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace rt::media {

inline constexpr int kAvcCodecId = 7;

enum class AvcPacketType : std::uint8_t { SequenceHeader = 0, Nalu = 1, EndOfSequence = 2 };

struct AvcVideoTag {
  bool keyFrame = false;
  AvcPacketType packetType = AvcPacketType::Nalu;
  std::int32_t compositionTime = 0;  // ms, presentation minus decoding time
  std::string_view data;             // the record or the NAL units, after the 5-byte header
};

// The configuration record a sequence header carries: SPS and PPS units (views into the record).
struct AvcConfig {
  std::uint8_t profile = 0;
  std::uint8_t compatibility = 0;
  std::uint8_t level = 0;
  int nalLengthSize = 4;
  std::vector<std::string_view> sps;
  std::vector<std::string_view> pps;
};

Result<AvcVideoTag> parseAvcVideoTag(std::string_view payload);
// `base` is the offset of `record` in the tag, so errors name a position in the tag.
Result<AvcConfig> parseAvcConfig(std::string_view record, std::size_t base = 5);
// The NAL units of a NALU packet, each preceded by its length in `lengthSize` bytes.
Result<std::vector<std::string_view>> splitNalUnits(std::string_view data, int lengthSize, std::size_t base = 5);

// NAL units of an Annex B byte stream (00 00 01 / 00 00 00 01 start codes), as encoders write it.
std::vector<std::string_view> splitAnnexB(std::string_view stream);
// The units again as an Annex B stream, as decoders read it.
std::string joinAnnexB(const std::vector<std::string_view>& units);

inline int nalUnitType(std::string_view unit) { return unit.empty() ? -1 : static_cast<unsigned char>(unit[0]) & 0x1f; }

// A sequence header tag from the encoder's SPS and PPS; an error when there is no usable SPS.
Result<std::string> buildAvcSequenceHeader(const std::vector<std::string_view>& sps,
                                           const std::vector<std::string_view>& pps);
// A NALU tag with 4-byte lengths.
std::string buildAvcNaluTag(bool keyFrame, std::int32_t compositionTime, const std::vector<std::string_view>& units);

}  // namespace rt::media
