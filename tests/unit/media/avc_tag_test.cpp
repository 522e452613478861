// H.264 video tags built and read by the format's rules: header byte, packet type,
// composition time, the configuration record, length-prefixed units; bad tags refused.

#include <gtest/gtest.h>

#include <string>

#include "runtime/media/avc_tag.h"

namespace {

using namespace std::string_literals;
using rt::media::AvcPacketType;

// A baseline SPS (profile 66, compatibility 0xc0, level 30) and a PPS, as an encoder writes them.
const std::string kSps = "\x67\x42\xc0\x1e\xd9\x00\xa0\x47\xfe\xc8"s;
// The low five bits of a unit's first byte give its type: 0x67 is 7 (SPS) and 0x68 is 8 (PPS).
const std::string kPps = "\x68\xce\x38\x80"s;

// The record repeats bytes 1 to 3 of the SPS as profile, compatibility and level. Lengths take two
// bytes: 00 0a for the ten of kSps, 00 04 for kPps. In 0xff the low two bits hold the length size
// minus one, so 3 means 4, and the low five bits of 0xe1 count one SPS.
TEST(AvcTag, SequenceHeaderFollowsTheConfigurationRecordLayout) {
  auto tag = rt::media::buildAvcSequenceHeader({kSps}, {kPps});
  ASSERT_TRUE(tag) << tag.error().describe();
  const std::string expected = "\x17\x00\x00\x00\x00"s            // key frame + H.264, sequence header, cts 0
                               "\x01\x42\xc0\x1e\xff"s            // version, profile, compat, level, 4-byte lengths
                               "\xe1\x00\x0a"s + kSps +           // one SPS
                               "\x01\x00\x04"s + kPps;            // one PPS
  EXPECT_EQ(*tag, expected);

  auto parsed = rt::media::parseAvcVideoTag(*tag);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(parsed->keyFrame);
  EXPECT_EQ(parsed->packetType, AvcPacketType::SequenceHeader);
  auto config = rt::media::parseAvcConfig(parsed->data);
  ASSERT_TRUE(config) << config.error().describe();
  EXPECT_EQ(config->profile, 0x42);
  EXPECT_EQ(config->level, 0x1e);
  EXPECT_EQ(config->nalLengthSize, 4);
  ASSERT_EQ(config->sps.size(), 1u);
  EXPECT_EQ(config->sps[0], kSps);
  ASSERT_EQ(config->pps.size(), 1u);
  EXPECT_EQ(config->pps[0], kPps);
}

TEST(AvcTag, NaluTagCarriesFrameTypeCompositionTimeAndLengths) {
  const std::string idr = "\x65\x88\x84\x00"s, sei = "\x06\x05\x01\x80"s;
  const std::string key = rt::media::buildAvcNaluTag(true, 40, {sei, idr});
  // The composition time of 40 is 0x28 in three big-endian bytes, and both units get a four-byte
  // length of 4.
  EXPECT_EQ(key, "\x17\x01\x00\x00\x28"s + "\x00\x00\x00\x04"s + sei + "\x00\x00\x00\x04"s + idr);
  const std::string inter = rt::media::buildAvcNaluTag(false, -2, {"\x41\x9a"s});
  // 0x27 is frame type 2 (inter) with codec 7, and -2 in 24-bit two's complement is ff ff fe.
  EXPECT_EQ(inter.substr(0, 5), "\x27\x01\xff\xff\xfe"s);

  auto parsed = rt::media::parseAvcVideoTag(inter);
  ASSERT_TRUE(parsed);
  EXPECT_FALSE(parsed->keyFrame);
  EXPECT_EQ(parsed->compositionTime, -2);  // signed 24-bit
  auto units = rt::media::splitNalUnits(rt::media::parseAvcVideoTag(key)->data, 4);
  ASSERT_TRUE(units);
  ASSERT_EQ(units->size(), 2u);
  EXPECT_EQ((*units)[1], idr);
}

TEST(AvcTag, AnnexBStreamsSplitAtThreeAndFourByteStartCodes) {
  // The last start code has an extra leading zero, which must count as part of the code and not as
  // a trailing byte of kPps.
  const std::string stream = "\x00\x00\x00\x01"s + kSps + "\x00\x00\x01"s + kPps + "\x00\x00\x00\x01\x65\x88"s;
  const auto units = rt::media::splitAnnexB(stream);
  ASSERT_EQ(units.size(), 3u);
  EXPECT_EQ(units[0], kSps);
  EXPECT_EQ(units[1], kPps);
  EXPECT_EQ(units[2], "\x65\x88"s);
  // Compares units and not bytes, since the input mixes start code lengths that joining need not
  // reproduce.
  EXPECT_EQ(rt::media::splitAnnexB(rt::media::joinAnnexB(units)), units);
}

TEST(AvcTag, SequenceHeaderNeedsAnSpsAndAPps) {
  EXPECT_FALSE(rt::media::buildAvcSequenceHeader({}, {kPps}));
  // Two bytes hold the unit header and the profile but lack the compatibility and level that the
  // record copies.
  EXPECT_FALSE(rt::media::buildAvcSequenceHeader({"\x67\x42"s}, {kPps}));
  EXPECT_FALSE(rt::media::buildAvcSequenceHeader({kSps}, {}));
}

// offset counts from the first byte of the tag, even for errors found in the record or in a unit.
struct BadTag {
  const char* name;
  std::string payload;
  std::size_t offset;
};
void PrintTo(const BadTag& c, std::ostream* os) { *os << c.name; }


class AvcTagRefused : public ::testing::TestWithParam<BadTag> {};

// Each bad tag is refused at the tag, record or unit level, naming the offending byte.
TEST_P(AvcTagRefused, WithTheOffset) {
  // The tag parser runs first; a tag it accepts goes on to the parser its packet type calls for,
  // which must then refuse it. The record and unit parsers receive just the data after the
  // five-byte header, yet their errors are expected to include those five bytes.
  const auto& bad = GetParam();
  rt::Error error;
  auto tag = rt::media::parseAvcVideoTag(bad.payload);
  if (!tag) {
    error = tag.error();
  } else if (tag->packetType == AvcPacketType::SequenceHeader) {
    auto config = rt::media::parseAvcConfig(tag->data);
    ASSERT_FALSE(config);
    error = config.error();
  } else {
    auto units = rt::media::splitNalUnits(tag->data, 4);
    ASSERT_FALSE(units);
    error = units.error();
  }
  EXPECT_EQ(error.offset, bad.offset) << error.describe();
}

// A valid five-byte tag header and the first five record bytes, so whatever a row appends starts
// at offset 10 with the SPS count.
const std::string kRecordStart = "\x17\x00\x00\x00\x00\x01\x42\xc0\x1e\xff"s;

// SpsPastEnd claims 0x20 bytes where two follow, and the error names the length field at 11.
// SpsOfWrongType has a PPS byte at 13, just after that field. In the unit rows the length starts
// at 5 and the unit at 9: 0xe5 has the top bit set, and 0x1e is type 30.
INSTANTIATE_TEST_SUITE_P(
    Table, AvcTagRefused,
    ::testing::Values(BadTag{"Short", "\x17\x01\x00"s, 3}, BadTag{"NotH264", "\x12\x01\x00\x00\x00\x00"s, 0},
                      BadTag{"BadFrameType", "\x77\x01\x00\x00\x00"s, 0},
                      BadTag{"BadPacketType", "\x17\x03\x00\x00\x00"s, 1},
                      BadTag{"RecordVersion", "\x17\x00\x00\x00\x00\x02\x42\xc0\x1e\xff\xe1"s, 5},
                      BadTag{"NoSps", kRecordStart + "\xe0\x01"s, 10},
                      BadTag{"SpsPastEnd", kRecordStart + "\xe1\x00\x20\x67\x42"s, 11},
                      BadTag{"SpsOfWrongType", kRecordStart + "\xe1\x00\x02\x68\x00\x01\x00\x01\x68"s, 13},
                      BadTag{"NoPpsCount", kRecordStart + "\xe1\x00\x02\x67\x42"s, 15},
                      BadTag{"UnitPastEnd", "\x17\x01\x00\x00\x00\x00\x00\x00\x09\x65"s, 5},
                      BadTag{"TruncatedLength", "\x27\x01\x00\x00\x00\x00\x00"s, 5},
                      BadTag{"ForbiddenBit", "\x27\x01\x00\x00\x00\x00\x00\x00\x01\xe5"s, 9},
                      BadTag{"ReservedType", "\x27\x01\x00\x00\x00\x00\x00\x00\x01\x1e"s, 9},
                      BadTag{"NoUnits", "\x27\x01\x00\x00\x00"s, 5}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
