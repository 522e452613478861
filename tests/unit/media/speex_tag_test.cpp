// Speex audio tags: the header byte the format prescribes, and what is refused.

#include <gtest/gtest.h>

#include <string>

#include "runtime/media/speex_tag.h"

namespace {

using namespace std::string_literals;

TEST(SpeexTag, HeaderIsSpeexSixteenBitMonoThenTheFrame) {
  const std::string tag = rt::media::buildSpeexTag("\x1d\x5e\x20"s);
  EXPECT_EQ(tag, "\xb2\x1d\x5e\x20"s);
  auto frame = rt::media::parseSpeexTag(tag);
  ASSERT_TRUE(frame);
  EXPECT_EQ(*frame, "\x1d\x5e\x20"s);
  // ffmpeg writes the rate field as 11 kHz; the frame is read all the same.
  EXPECT_TRUE(rt::media::parseSpeexTag("\xb6\x01"s));
}

struct BadSpeex {
  const char* name;
  std::string payload;
  std::size_t offset;
};
void PrintTo(const BadSpeex& c, std::ostream* os) { *os << c.name; }


class SpeexTagRefused : public ::testing::TestWithParam<BadSpeex> {};

TEST_P(SpeexTagRefused, WithTheOffset) {
  auto frame = rt::media::parseSpeexTag(GetParam().payload);
  ASSERT_FALSE(frame);
  EXPECT_EQ(frame.error().offset, GetParam().offset) << frame.error().describe();
}

INSTANTIATE_TEST_SUITE_P(Table, SpeexTagRefused,
                         ::testing::Values(BadSpeex{"Empty", "", 0}, BadSpeex{"Aac", "\xaf\x01\x12"s, 0},
                                           BadSpeex{"NoFrame", "\xb2"s, 1},
                                           BadSpeex{"TooLong", "\xb2"s + std::string(2000, 'x'), 1}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
