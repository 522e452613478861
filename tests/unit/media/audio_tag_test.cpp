// Audio tags of other publishers: the header's format, rate and channels (AAC's from its
// configuration, Speex's fixed), and what is refused, with the offset.

#include <gtest/gtest.h>

#include <string>

#include "runtime/media/audio_tag.h"

namespace {

using namespace std::string_literals;
using rt::media::SoundFormat;

// payload is the whole tag, and data is what must remain once the header is removed: one byte, or
// two for AAC, whose second byte is the packet type.
struct GoodAudio {
  const char* name;
  std::string payload;
  SoundFormat format;
  int rate;
  int channels;
  bool aacConfig;
  std::string data;
};
void PrintTo(const GoodAudio& c, std::ostream* os) { *os << c.name; }

class AudioTagRead : public ::testing::TestWithParam<GoodAudio> {};

TEST_P(AudioTagRead, FormatRateChannelsAndFrame) {
  const auto& c = GetParam();
  auto tag = rt::media::parseAudioTag(c.payload);
  // Stops here on a refused tag, because the checks below dereference the result.
  ASSERT_TRUE(tag) << tag.error().describe();
  EXPECT_EQ(tag->format, c.format);
  EXPECT_EQ(tag->sampleRate, c.rate);
  EXPECT_EQ(tag->channels, c.channels);
  EXPECT_EQ(tag->aacConfig, c.aacConfig);
  EXPECT_EQ(tag->data, c.data);
}

// The first byte packs the format in its top four bits, then two rate bits, a sample-size bit and
// a stereo bit. 0x6a is 0110 10 1 0: format 6, rate 2 (22050 Hz), mono. In the AAC configuration
// 0x11 0x90, the bits 00010 0011 0010 give object type 2, rate index 3 (48000 Hz) and two
// channels. The s suffix keeps bytes after a \x00, where a plain literal would end.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioTagRead,
    ::testing::Values(
        // AAC LC, 48 kHz stereo in the configuration although the header can only say 44 kHz.
        GoodAudio{"AacConfig", "\xaf\x00\x11\x90"s, SoundFormat::Aac, 48000, 2, true, "\x11\x90"s},
        GoodAudio{"AacFrame", "\xaf\x01\x21\x10"s, SoundFormat::Aac, 44100, 2, false, "\x21\x10"s},
        GoodAudio{"Mp3", "\x2f\xff\xfb\x90"s, SoundFormat::Mp3, 44100, 2, false, "\xff\xfb\x90"s},
        GoodAudio{"Mp3At8k", "\xe2\xff\xf3"s, SoundFormat::Mp3At8k, 8000, 1, false, "\xff\xf3"s},
        GoodAudio{"Nellymoser22k", "\x6a\x01\x02"s, SoundFormat::Nellymoser, 22050, 1, false, "\x01\x02"s},
        GoodAudio{"Nellymoser16k", "\x42\x01"s, SoundFormat::Nellymoser16k, 16000, 1, false, "\x01"s},
        GoodAudio{"Nellymoser8k", "\x52\x01"s, SoundFormat::Nellymoser8k, 8000, 1, false, "\x01"s},
        // Speex is 16 kHz mono whatever the rate field says (ffmpeg writes 11 kHz).
        GoodAudio{"Speex", "\xb6\x1d\x5e"s, SoundFormat::Speex, 16000, 1, false, "\x1d\x5e"s}),
    [](const auto& info) { return std::string(info.param.name); });

// offset is the index, counted from the start of the payload, of the byte that the error must
// name.
struct BadAudio {
  const char* name;
  std::string payload;
  std::size_t offset;
};
void PrintTo(const BadAudio& c, std::ostream* os) { *os << c.name; }

class AudioTagRefused : public ::testing::TestWithParam<BadAudio> {};

TEST_P(AudioTagRefused, WithTheOffset) {
  auto tag = rt::media::parseAudioTag(GetParam().payload);
  ASSERT_FALSE(tag);
  EXPECT_EQ(tag.error().offset, GetParam().offset) << tag.error().describe();
}

// When data is missing, the offset is the payload's length, as in AacConfigTruncated: three bytes,
// offset 3. Otherwise it names the byte where the bad field starts. 0x16 0x90 holds rate index 13,
// which begins in byte 2; 0x11 0xc0 holds channel value 8, which begins in byte 3.
INSTANTIATE_TEST_SUITE_P(
    Table, AudioTagRefused,
    ::testing::Values(BadAudio{"Empty", "", 0}, BadAudio{"Pcm", "\x0f\x00\x00"s, 0}, BadAudio{"G711", "\x72\x00"s, 0},
                      BadAudio{"AacWithoutPacketType", "\xaf"s, 1}, BadAudio{"AacPacketType2", "\xaf\x02\x00"s, 1},
                      BadAudio{"AacConfigTruncated", "\xaf\x00\x11"s, 3},
                      BadAudio{"AacNoObjectType", "\xaf\x00\x00\x10"s, 2},
                      BadAudio{"AacReservedRate", "\xaf\x00\x16\x90"s, 2},
                      BadAudio{"AacReservedChannels", "\xaf\x00\x11\xc0"s, 3},
                      BadAudio{"Mp3WithoutFrame", "\x2f"s, 1},
                      BadAudio{"Mp3TooLong", "\x2f"s + std::string(20000, 'x'), 1},
                      BadAudio{"SpeexWithoutFrame", "\xb2"s, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AacConfig, ExplicitRateAndEscapedObjectType) {
  // Object type 31 + 1 (escaped), rate index 15 with 24 bits of 12345 Hz, one channel.
  // Bits: 11111 000001 1111 000000000011000000111001 0001
  auto config = rt::media::parseAacConfig("\xf8\x3e\x00\x60\x72\x20"s);
  ASSERT_TRUE(config) << config.error().describe();
  // The escape value 31 means 32 plus the next six bits, here 32 + 1.
  EXPECT_EQ(config->objectType, 33);
  EXPECT_EQ(config->sampleRate, 12345);
  EXPECT_EQ(config->channels, 1);
  // Three bytes hold 24 bits; the type and rate index take 15, leaving 9 of the 24 that the rate
  // needs.
  EXPECT_FALSE(rt::media::parseAacConfig("\xf8\x3e\x00"s));  // the explicit rate cut short
}

}  // namespace
