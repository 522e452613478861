/*
 * Checks how a still picture is drawn from the preview's current frame, and that the timed upload
 * passes over a tick that has no picture. StillCamera hands out whatever frame a test has
 * assigned, so one PreviewSnapshot can be asked again after the frame changes. The last test joins
 * the snapshot, an encoder and ImageUpload on the virtual clock, where time passes only through
 * advance().
 */
#include "app/performer/preview_snapshot.h"

#include <gtest/gtest.h>

#include "app/performer/image_upload.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::performer::PreviewSnapshot;
using rt::display::Image;

struct StillCamera final : rt::display::FrameSource {
  std::shared_ptr<const Image> currentFrame() const override { return frame; }
  void setFrameListener(std::function<void()>) override {}
  // Null until a test assigns it, which stands for a camera that has not delivered yet.
  std::shared_ptr<const Image> frame;
};

std::shared_ptr<const Image> makeFrame(int width, int height, std::vector<std::uint32_t> pixels) {
  return std::make_shared<const Image>(Image{width, height, std::move(pixels)});
}

TEST(PreviewSnapshotTest, BoundsAreTheDisplayedBoxAroundItsCentre) {
  PreviewSnapshot snapshot(std::make_shared<StillCamera>(), 640, 480);
  const auto bounds = snapshot.previewBounds();
  // The origin is the centre of the box, so 640 wide runs from -320 to 320 and 480 high from -240
  // to 240.
  EXPECT_DOUBLE_EQ(bounds.x, -320);
  EXPECT_DOUBLE_EQ(bounds.y, -240);
  EXPECT_DOUBLE_EQ(bounds.width, 640);
  EXPECT_DOUBLE_EQ(bounds.height, 480);
}

TEST(PreviewSnapshotTest, HalfScaleAveragesEachTwoByTwoBlockIntoAnOpaquePixel) {
  auto camera = std::make_shared<StillCamera>();
  // Premultiplied; the half-transparent corner counts as its colour over black.
  camera->frame = makeFrame(4, 2,
                            {0xff0a1420, 0xff1e2830, 0xffff0000, 0xffff0000,  //
                             0xff323c40, 0x80465050, 0xff0000ff, 0xff0000fd});
  PreviewSnapshot snapshot(camera, 4, 2);
  const Image picture = snapshot.drawPreview(2, 1, 0.5);
  ASSERT_EQ(picture.width, 2);
  ASSERT_EQ(picture.height, 1);
  ASSERT_EQ(picture.pixels.size(), 2u);
  // In decimal, red is (10+30+50+70)/4 = 40, green 50 and blue 56. Alpha is not averaged: three ff
  // and one 80 would give df, yet the result must be ff.
  EXPECT_EQ(picture.pixel(0, 0), 0xff283238u);  // (0a+1e+32+46)/4, (14+28+3c+50)/4, (20+30+40+50)/4
  // Red is 510/4 = 127.5 and rounds up to 80; blue is (255+253)/4 = 127, or 7f.
  EXPECT_EQ(picture.pixel(1, 0), 0xff80007fu);  // red over blue, half and half
}

TEST(PreviewSnapshotTest, TheFrameIsStretchedToFillTheDisplayedBox) {
  // A 640 x 480 camera shown in a 320 x 240 box, at half scale: the whole frame in 160 x 120.
  std::vector<std::uint32_t> pixels(640 * 480, 0xff000000u);
  // Black on the left, white from column 320 on. Each picture pixel covers 4 x 4 frame pixels, so
  // column 79 takes frame columns 316 to 319 and column 80 takes 320 to 323: the edge falls
  // between them with no grey.
  for (int y = 0; y < 480; ++y)
    for (int x = 320; x < 640; ++x) pixels[static_cast<std::size_t>(y * 640 + x)] = 0xffffffffu;
  auto camera = std::make_shared<StillCamera>();
  camera->frame = makeFrame(640, 480, std::move(pixels));
  PreviewSnapshot snapshot(camera, 320, 240);
  const Image picture = snapshot.drawPreview(160, 120, 0.5);
  ASSERT_EQ(picture.width, 160);
  ASSERT_EQ(picture.height, 120);
  EXPECT_EQ(picture.pixel(0, 0), 0xff000000u);
  EXPECT_EQ(picture.pixel(79, 119), 0xff000000u);
  EXPECT_EQ(picture.pixel(80, 0), 0xffffffffu);
  EXPECT_EQ(picture.pixel(159, 119), 0xffffffffu);
}

TEST(PreviewSnapshotTest, NoFrameYetOrNoSizeGivesNoPicture) {
  auto camera = std::make_shared<StillCamera>();
  PreviewSnapshot snapshot(camera, 640, 480);
  EXPECT_TRUE(snapshot.drawPreview(320, 240, 0.5).isNull());
  camera->frame = makeFrame(2, 2, {0xff000000, 0xff000000, 0xff000000, 0xff000000});
  EXPECT_TRUE(snapshot.drawPreview(0, 240, 0.5).isNull());
  // The same tiny frame is enough once the size is valid, so the null above came from the zero
  // width.
  EXPECT_FALSE(snapshot.drawPreview(320, 240, 0.5).isNull());
  // Four pixels declared, one given: the answer is a null picture, not a read past the end of the
  // data.
  camera->frame = std::make_shared<const Image>(Image{2, 2, {0xff000000}});  // pixels short of its size
  EXPECT_TRUE(snapshot.drawPreview(320, 240, 0.5).isNull());
}

// As the JPEG encoder's interface promises: an empty picture is refused.
struct RefusingEmptyEncoder final : rt::display::JpegEncoder {
  rt::Result<std::string> encode(const Image& picture, int) override {
    if (picture.isNull()) return rt::makeError("no picture to encode");
    // Any non-empty result will do, since the test counts requests and does not look at their
    // content.
    return std::string("\xFF\xD8\xFF\xD9", 4);
  }
};

// Every condition is met, so only the missing picture can hold an upload back.
struct OnAirAlone final : app::performer::PerformerStayState {
  bool isPerformerScreenShown() const override { return true; }
  bool isOnAir() const override { return true; }
  bool isConnected() const override { return true; }
  std::int64_t performerCode() const override { return 101; }
};

TEST(PreviewSnapshotTest, UploadsWaitForTheCamerasFirstFrame) {
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http{loop};
  OnAirAlone stay;
  RefusingEmptyEncoder encoder;
  auto camera = std::make_shared<StillCamera>();
  PreviewSnapshot snapshot(camera, 640, 480);
  app::performer::ImageUpload upload({loop, http, stay, snapshot, encoder}, "https://web.test/performer/idle", 50, 60);
  upload.start();
  loop.advance(60'000);
  EXPECT_TRUE(http.sent().empty()) << "nothing to show before the first frame";
  EXPECT_TRUE(upload.running()) << "the next tick tries again";
  camera->frame = makeFrame(2, 2, {0xff102030, 0xff102030, 0xff102030, 0xff102030});
  // A total of one also shows that the tick without a picture is not made up for later.
  loop.advance(60'000);
  EXPECT_EQ(http.sent().size(), 1u);
}

}  // namespace
