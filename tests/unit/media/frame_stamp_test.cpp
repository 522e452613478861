// The capture-time stamp: drawn into the synthetic picture, through the real H.264 encoder
// and decoder at the capture settings the app uses (and at the worst picture quality), it
// reads back exactly, from the picture and from its grey plane; a stamp with any cell
// flipped, or no stamp at all, is refused.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "desktop/media/frame_stamp.h"
#include "desktop/media/h264_decoder.h"
#include "desktop/media/h264_encoder.h"
#include "desktop/media/test_picture.h"
#include "runtime/media/avc_tag.h"

namespace {

using desk::media::drawFrameStamp;
using desk::media::readFrameStamp;
using rt::display::Image;

constexpr std::int64_t kCapturedAt = 1'766'620'800'123;  // a system clock time in ms

Image stampedPicture(int width, int height, std::int64_t at) {
  Image picture = desk::media::drawTestPicture(width, height, at, 0xff3388ff);
  drawFrameStamp(picture, at);
  return picture;
}

// A picture's green channel as its grey plane (the stamp is black and white).
std::vector<std::uint8_t> greyOf(const Image& picture) {
  std::vector<std::uint8_t> grey(picture.pixels.size());
  for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<std::uint8_t>(picture.pixels[i] >> 8);
  return grey;
}

struct StampCase {
  const char* name;
  desk::media::VideoEncoderSettings settings;
};
void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class StampThroughTheCodecs : public ::testing::TestWithParam<StampCase> {};

TEST_P(StampThroughTheCodecs, ReadsBackExactlyFromEveryDecodedPicture) {
  const auto& s = GetParam().settings;
  auto encoder = desk::media::H264Encoder::open(s);
  ASSERT_TRUE(encoder) << encoder.error().describe();
  auto decoder = desk::media::H264Decoder::open();
  ASSERT_TRUE(decoder) << decoder.error().describe();
  int pictures = 0;
  // A key frame and the predicted frames after it, a capture interval apart.
  for (int i = 0; i < 12; ++i) {
    const std::int64_t at = kCapturedAt + 125 * i;
    auto tags = (*encoder)->encode(stampedPicture(s.width, s.height, at), static_cast<std::uint32_t>(125 * i));
    ASSERT_TRUE(tags) << tags.error().describe();
    for (const auto& tag : *tags) {
      auto parsed = rt::media::parseAvcVideoTag(tag.payload);
      ASSERT_TRUE(parsed);
      if (parsed->packetType == rt::media::AvcPacketType::SequenceHeader) {
        auto config = rt::media::parseAvcConfig(parsed->data);
        ASSERT_TRUE(config);
        (*decoder)->configure(*config);
        continue;
      }
      auto units = rt::media::splitNalUnits(parsed->data, 4);
      ASSERT_TRUE(units);
      auto decoded = (*decoder)->decode(*units, parsed->keyFrame);
      ASSERT_TRUE(decoded) << decoded.error().describe();
      ASSERT_EQ(decoded->size(), 1u) << "picture " << i;  // no look-ahead: each frame's picture at once
      const Image& picture = decoded->front().image;
      ++pictures;
      const auto read = readFrameStamp(picture);
      ASSERT_TRUE(read) << "picture " << i << ": " << read.error().describe();
      EXPECT_EQ(*read, static_cast<std::uint32_t>(at)) << "picture " << i;
      EXPECT_EQ(desk::media::stampedCaptureMs(*read, at + 40), at);
      const auto grey = greyOf(picture);
      const auto greyRead = readFrameStamp(desk::media::GreyPicture{grey, s.width, s.height, s.width});
      ASSERT_TRUE(greyRead) << "picture " << i << ": " << greyRead.error().describe();
      EXPECT_EQ(*greyRead, static_cast<std::uint32_t>(at));
    }
  }
  EXPECT_EQ(pictures, 12);
}

// The performer's two levels of size, the member's own portrait view at his quality 65, and
// the encoder's coarsest quality.
INSTANTIATE_TEST_SUITE_P(Table, StampThroughTheCodecs,
                         ::testing::Values(StampCase{"High", {640, 480, 8, 75, 0}}, StampCase{"Low", {320, 240, 8, 75, 0}},
                                           StampCase{"OwnView", {240, 320, 8, 65, 0}},
                                           StampCase{"Coarsest", {640, 480, 8, 1, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameStamp, EveryFlippedCellIsRefused) {
  const Image good = stampedPicture(640, 480, kCapturedAt);
  ASSERT_TRUE(readFrameStamp(good));
  const auto place = desk::media::frameStampPlace(640, 480);
  ASSERT_EQ(place.cell, 8);
  for (int row = 0; row < desk::media::kFrameStampRows; ++row)
    for (int column = 0; column < desk::media::kFrameStampColumns; ++column) {
      Image bad = good;
      for (int y = place.y + row * place.cell; y < place.y + (row + 1) * place.cell; ++y)
        for (int x = place.x + column * place.cell; x < place.x + (column + 1) * place.cell; ++x)
          bad.pixels[static_cast<std::size_t>(y) * 640 + x] ^= 0x00ffffff;
      EXPECT_FALSE(readFrameStamp(bad)) << "cell " << row << "," << column;
    }
}

TEST(FrameStamp, PicturesWithoutAStampAreRefused) {
  const auto plain = [](std::uint32_t colour) {
    Image picture;
    picture.width = 640;
    picture.height = 480;
    picture.pixels.assign(640 * 480, colour);
    return picture;
  };
  EXPECT_FALSE(readFrameStamp(desk::media::drawTestPicture(640, 480, kCapturedAt, 0xff3388ff)));
  EXPECT_FALSE(readFrameStamp(plain(0xff000000)));
  EXPECT_FALSE(readFrameStamp(plain(0xffffffff)));
  EXPECT_FALSE(readFrameStamp(Image{}));
  Image tiny = plain(0xff000000);
  tiny.width = 40;
  tiny.height = 30;
  tiny.pixels.resize(40 * 30);
  drawFrameStamp(tiny, kCapturedAt);  // too small to carry one: left as it is
  EXPECT_EQ(tiny.pixels, std::vector<std::uint32_t>(40 * 30, 0xff000000));
  EXPECT_FALSE(readFrameStamp(tiny));
  const std::vector<std::uint8_t> plane(640 * 480);
  EXPECT_FALSE(readFrameStamp(desk::media::GreyPicture{plane, 640, 480, 320}));  // rows overlap
  EXPECT_FALSE(readFrameStamp(desk::media::GreyPicture{std::span(plane).first(640 * 479), 640, 480, 640}));  // short
}

TEST(FrameStamp, CaptureTimeIsTheLatestWithTheStampsBitsAcrossTheirWrap) {
  const std::int64_t wrap = std::int64_t{1} << 32;
  const std::int64_t before = 411 * wrap - 30;  // 30 ms before the low 32 bits wrap
  EXPECT_EQ(desk::media::stampedCaptureMs(static_cast<std::uint32_t>(before), before + 100), before);
  EXPECT_EQ(desk::media::stampedCaptureMs(static_cast<std::uint32_t>(before), before), before);
}

}  // namespace
