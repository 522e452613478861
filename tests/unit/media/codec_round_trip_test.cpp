// The FFmpeg codecs end to end: the synthetic picture through the H.264 encoder and
// decoder comes back recognisably the same (region colours, not bytes), with the tags the
// stream format wants; the tone through Speex comes back as sound of the same loudness.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <numbers>
#include <vector>

#include "desktop/media/h264_decoder.h"
#include "desktop/media/h264_encoder.h"
#include "desktop/media/sound_decoder.h"
#include "desktop/media/speex_codec.h"
#include "desktop/media/test_picture.h"
#include "runtime/media/avc_tag.h"
#include "runtime/media/speex_tag.h"
#include "runtime/net/rtmp/flv_tag.h"

namespace {

using rt::display::Image;

// The mean colour of a box, as 0xRRGGBB channel means.
std::array<double, 3> meanColour(const Image& image, int x0, int y0, int x1, int y1) {
  // The box is half-open, so x1 and y1 are excluded; an empty box would divide by zero.
  std::array<double, 3> sum{};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const auto p = image.pixel(x, y);
      sum[0] += (p >> 16) & 0xff;
      sum[1] += (p >> 8) & 0xff;
      sum[2] += p & 0xff;
    }
  const double n = static_cast<double>((x1 - x0) * (y1 - y0));
  return {sum[0] / n, sum[1] / n, sum[2] / n};
}

TEST(CodecRoundTrip, QualityMapsToAConstantRateFactor) {
  // Both expected values lie on 45 - 0.3 * quality: 45 - 22.5 = 22.5 and 45 - 27 = 18. Quality 0
  // leaves that line and must give a negative value.
  EXPECT_DOUBLE_EQ(desk::media::crfForQuality(75), 22.5);
  EXPECT_DOUBLE_EQ(desk::media::crfForQuality(90), 18);
  EXPECT_LT(desk::media::crfForQuality(0), 0);  // the bandwidth governs
}

TEST(CodecRoundTrip, SyntheticPictureSurvivesH264) {
  const int width = 640, height = 480;
  auto encoder = desk::media::H264Encoder::open({width, height, 8, 75, 0});
  ASSERT_TRUE(encoder) << encoder.error().describe();
  auto decoder = desk::media::H264Decoder::open();
  ASSERT_TRUE(decoder) << decoder.error().describe();

  std::vector<rt::rtmp::OwnedFlvTag> tags;
  std::vector<Image> sent;
  // Twenty pictures 125 ms apart are four more than the 16-frame key frame limit, so a second key
  // frame has to appear.
  for (int i = 0; i < 20; ++i) {
    sent.push_back(desk::media::drawTestPicture(width, height, 125 * i, 0xffff3388));
    // Timestamps start at 1000 and not 0, so the check on tags[1] shows that the caller's time is
    // carried through.
    auto out = (*encoder)->encode(sent.back(), static_cast<std::uint32_t>(1000 + 125 * i));
    ASSERT_TRUE(out) << out.error().describe();
    tags.insert(tags.end(), out->begin(), out->end());
  }
  // One sequence header plus twenty pictures. There is no flush after the loop, so the encoder
  // must hand over its pictures without holding any back. The assertion also guards the indexing
  // of tags[0] and tags[1].
  ASSERT_GE(tags.size(), 21u);
  // A sequence header first, then a key frame, and a key frame again within 2 s (16 frames at 8 fps).
  auto header = rt::media::parseAvcVideoTag(tags[0].payload);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->packetType, rt::media::AvcPacketType::SequenceHeader);
  auto config = rt::media::parseAvcConfig(header->data);
  ASSERT_TRUE(config) << config.error().describe();
  EXPECT_EQ(config->profile, 66);  // baseline
  EXPECT_TRUE(rt::rtmp::isVideoKeyFrame(tags[1].view()));
  int keyFrames = 0;
  for (std::size_t i = 1; i < tags.size(); ++i) {
    auto tag = rt::media::parseAvcVideoTag(tags[i].payload);
    ASSERT_TRUE(tag) << i;
    EXPECT_EQ(tag->packetType, rt::media::AvcPacketType::Nalu);
    // Zero means that pictures are shown in the order they are decoded.
    EXPECT_EQ(tag->compositionTime, 0);
    keyFrames += tag->keyFrame;
  }
  EXPECT_GE(keyFrames, 2);
  EXPECT_EQ(tags[1].timestamp, 1000u);

  (*decoder)->configure(*config);
  std::optional<Image> last;
  int pictures = 0;
  // Starts at 1 because the sequence header has already gone to the decoder through configure,
  // which must come before the first decode.
  for (std::size_t i = 1; i < tags.size(); ++i) {
    // Dereferenced without a check, as the loop above has asserted that these same payloads parse.
    auto tag = rt::media::parseAvcVideoTag(tags[i].payload);
    auto units = rt::media::splitNalUnits(tag->data, config->nalLengthSize);
    ASSERT_TRUE(units);
    auto picture = (*decoder)->decode(*units, tag->keyFrame);
    ASSERT_TRUE(picture) << picture.error().describe();
    for (auto& p : *picture) {
      ++pictures;
      // Keeps just the newest picture. The count of twenty below makes it the counterpart of
      // sent.back(), so the colour comparison looks at the same picture on both sides.
      last = std::move(p.image);
    }
  }
  EXPECT_EQ(pictures, 20);
  ASSERT_TRUE(last);
  ASSERT_EQ(last->width, width);
  ASSERT_EQ(last->height, height);
  const Image& original = sent.back();
  // Every bar, away from the sweeping block, and the clock strip keep their colour.
  for (int bar = 0; bar < 8; ++bar) {
    // Bars are 80 pixels wide, and 8 are cut from both sides: bar 0 is measured from x 8 up to 72,
    // so colours blended at its edges stay out of the mean.
    const int x0 = width * bar / 8 + 8, x1 = width * (bar + 1) / 8 - 8;
    const auto want = meanColour(original, x0, 4, x1, height / 5);
    const auto got = meanColour(*last, x0, 4, x1, height / 5);
    // The codec is lossy, so channel means may differ by up to 8 of 255.
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 8) << "bar " << bar << " channel " << c;
  }
  // The strip is the bottom third, rows 320 to 479 across the full width.
  const auto stripWant = meanColour(original, 0, height * 2 / 3, width, height);
  const auto stripGot = meanColour(*last, 0, height * 2 / 3, width, height);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(stripGot[c], stripWant[c], 6);
  EXPECT_EQ(last->pixel(0, 0) >> 24, 0xffu);  // opaque
}

// name becomes part of the gtest name, so it must be unique and hold just letters, digits or
// underscores.
struct CaptureCase {
  const char* name;
  desk::media::VideoEncoderSettings settings;
};
void PrintTo(const CaptureCase& c, std::ostream* os) { *os << c.name; }

class EveryCaptureSetting : public ::testing::TestWithParam<CaptureCase> {};

// The sizes and qualities the app's Parts ask for, the portrait own view and a bandwidth-led
// setting included, each come back at their size.
TEST_P(EveryCaptureSetting, EncodesAndDecodesAtItsSize) {
  const auto& s = GetParam().settings;
  auto encoder = desk::media::H264Encoder::open(s);
  ASSERT_TRUE(encoder) << encoder.error().describe();
  auto tags = (*encoder)->encode(desk::media::drawTestPicture(s.width, s.height, 0, 0xffffffff), 0);
  ASSERT_TRUE(tags) << tags.error().describe();
  // The very first encode call must return both tags; the lines below index them directly.
  ASSERT_EQ(tags->size(), 2u);  // the header and the first key frame
  auto decoder = desk::media::H264Decoder::open();
  // The length size comes from the encoder's own record and is used below to split the frame, so
  // the two sides agree without a fixed 4.
  auto config = rt::media::parseAvcConfig(rt::media::parseAvcVideoTag((*tags)[0].payload)->data);
  ASSERT_TRUE(config);
  (*decoder)->configure(*config);
  auto frame = rt::media::parseAvcVideoTag((*tags)[1].payload);
  auto picture = (*decoder)->decode(*rt::media::splitNalUnits(frame->data, config->nalLengthSize), frame->keyFrame);
  // The picture must come out of the same decode call that took its frame; the size check also
  // makes front() valid.
  ASSERT_TRUE(picture && picture->size() == 1);
  EXPECT_EQ(picture->front().image.width, s.width);
  EXPECT_EQ(picture->front().image.height, s.height);
}

// The settings run width, height, frame rate, quality and bandwidth. BandwidthLed has quality 0,
// the case where crfForQuality is negative, and a nonzero bandwidth instead.
INSTANTIATE_TEST_SUITE_P(Table, EveryCaptureSetting,
                         ::testing::Values(CaptureCase{"Low", {320, 240, 8, 75, 0}}, CaptureCase{"Mid", {320, 240, 8, 95, 0}},
                                           CaptureCase{"Gt", {640, 480, 8, 90, 0}},
                                           CaptureCase{"OwnViewPortrait", {240, 320, 8, 65, 0}},
                                           CaptureCase{"BandwidthLed", {320, 240, 15, 0, 16384}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CodecRoundTrip, DecoderRefusesFramesBeforeTheSequenceHeader) {
  auto decoder = desk::media::H264Decoder::open();
  ASSERT_TRUE(decoder);
  // 0x65 is an IDR unit and the key flag is true, so a missing configure call is what must cause
  // the refusal.
  EXPECT_FALSE((*decoder)->decode({"\x65\x88\x84"}, true));
}

// Compares loudness and not samples, because a speech codec alters and delays the waveform.
TEST(CodecRoundTrip, ToneSurvivesSpeex) {
  auto encoder = desk::media::SpeexEncoder::open();
  ASSERT_TRUE(encoder) << encoder.error().describe();
  auto decoder = desk::media::SoundDecoder::open(rt::media::SoundFormat::Speex, rt::media::kSpeexSampleRate, 1);
  ASSERT_TRUE(decoder) << decoder.error().describe();
  double sentEnergy = 0, gotEnergy = 0;
  std::size_t gotSamples = 0;
  for (int frame = 0; frame < 25; ++frame) {
    // The encoder takes exactly one codec frame of samples per call.
    std::vector<std::int16_t> samples(rt::media::kSpeexFrameSamples);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      // Time runs on across frames; restarting it at zero would break the sine at frame boundaries
      // and add clicks to the tone.
      const double t = static_cast<double>(frame * samples.size() + i) / rt::media::kSpeexSampleRate;
      samples[i] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * t));
      // Skips the same first five frames as the decoded side, so both sums cover twenty frames.
      if (frame >= 5) sentEnergy += double(samples[i]) * samples[i];
    }
    auto bytes = (*encoder)->encode(samples);
    ASSERT_TRUE(bytes) << bytes.error().describe();
    ASSERT_FALSE(bytes->empty());
    const std::string tag = rt::media::buildSpeexTag(*bytes);
    // 11 is the FLV codec number for Speex, the top four bits of the tag's first byte.
    EXPECT_EQ(rt::rtmp::audioCodecId({rt::rtmp::TagType::Audio, 0, tag}), 11);
    auto back = (*decoder)->decode(*rt::media::parseSpeexTag(tag));
    ASSERT_TRUE(back) << back.error().describe();
    // Equal sample counts are what let the two energy sums be compared without dividing by length.
    EXPECT_EQ(back->samples.size(), samples.size());
    EXPECT_EQ(back->sampleRate, rt::media::kSpeexSampleRate);
    EXPECT_EQ(back->channels, 1);
    if (frame >= 5)  // past the codec's start-up
      for (auto s : back->samples) gotEnergy += double(s) * s, ++gotSamples;
  }
  ASSERT_GT(gotSamples, 0u);
  // The square root turns an energy ratio into an amplitude ratio, so the limits 0.6 and 1.4 allow
  // energy between 0.36 and 1.96 of what was sent.
  const double ratio = std::sqrt(gotEnergy / sentEnergy);
  EXPECT_GT(ratio, 0.6);
  EXPECT_LT(ratio, 1.4);
}

}  // namespace
