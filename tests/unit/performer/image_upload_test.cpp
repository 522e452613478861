/*
 * Runs an ImageUpload on a virtual clock with fakes for the stay, the preview, the JPEG encoder
 * and the HTTP client. At the end of each interval the upload checks the stay, draws the preview
 * at the scaled size, encodes it and posts it as a Base64 form field. The fakes record what they
 * were asked for, so a test can follow one picture from the preview's bounds to the request body.
 * Other tests change one condition at a time and expect that no upload is started, or that a
 * running one stops at its next tick.
 */
#include "app/performer/image_upload.h"

#include <gtest/gtest.h>

#include <limits>

#include "runtime/core/virtual_loop.h"
#include "runtime/text/base64.h"
#include "runtime/text/form_coding.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::performer::ImageUpload;

// Everything is in order by default, so a test switches off just the condition it is about. The
// fields can be changed while an upload runs. The code 101 shows up in the uploaded file's name,
// up-101.jpg.
struct FakeStay final : app::performer::PerformerStayState {
  bool isPerformerScreenShown() const override { return screenShown; }
  bool isOnAir() const override { return onAir; }
  bool isConnected() const override { return connected; }
  std::int64_t performerCode() const override { return 101; }

  bool screenShown = true;
  bool onAir = true;
  bool connected = true;
};

struct FakePreview final : app::performer::SnapshotSource {
  // The origin is negative, with 0,0 in the middle of the picture. The size to draw comes from
  // width and height: 50 % of 640 x 480 is 320 x 240.
  rt::display::Rect previewBounds() const override { return {-320, -240, 640, 480}; }
  rt::display::Image drawPreview(int width, int height, double scale) override {
    // Each drawing is noted, so that a test can also show that none was asked for.
    draws.push_back({width, height, scale});
    rt::display::Image picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.assign(static_cast<std::size_t>(width * height), 0xFF336699u);
    return picture;
  }
  struct Draw {
    int width;
    int height;
    double scale;
  };
  std::vector<Draw> draws;
};

// Keeps the size and quality of the last picture only and returns the same four bytes for every
// picture, which makes the request body predictable.
struct FakeEncoder final : rt::display::JpegEncoder {
  rt::Result<std::string> encode(const rt::display::Image& picture, int q) override {
    width = picture.width;
    height = picture.height;
    quality = q;
    return std::string("\xFF\xD8\xFB\xFF", 4);  // Base64 "/9j7/w==": every character the form must escape
  }
  int width = 0, height = 0, quality = 0;
};

class ImageUploadTest : public ::testing::Test {
 protected:
  // The interval is in seconds and the scale in percent. Mind the order: here the interval comes
  // before the scale, while the ImageUpload constructor takes the scale first. Both are doubles,
  // so the compiler would not notice a swap.
  std::unique_ptr<ImageUpload> make(std::string url = "https://web.test/performer/idle", double interval = 60,
                                    double scalePercent = 50) {
    return std::make_unique<ImageUpload>(ImageUpload::Dependencies{loop_, http_, stay_, preview_, encoder_},
                                         std::move(url), scalePercent, interval);
  }

  // The loop comes first because http_ is built from it. The fakes are handed to the upload, which
  // a test holds as a local, so it is gone before they are.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  FakeStay stay_;
  FakePreview preview_;
  FakeEncoder encoder_;
};

// The 60 second interval ends at 60,000 ms, so 59,999 ms send nothing. The size drawn is the size
// encoded, and the scale of 50 % reaches the preview as the factor 0.5.
TEST_F(ImageUploadTest, EveryIntervalUploadsTheScaledPreviewAsAJpegForm) {
  auto upload = make();
  EXPECT_FALSE(upload->running()) << "stopped at creation";
  upload->start();
  loop_.advance(59'999);
  EXPECT_TRUE(http_.sent().empty());
  loop_.advance(1);
  ASSERT_EQ(http_.sent().size(), 1u);
  ASSERT_EQ(preview_.draws.size(), 1u);
  EXPECT_EQ(preview_.draws[0].width, 320);
  EXPECT_EQ(preview_.draws[0].height, 240);
  EXPECT_DOUBLE_EQ(preview_.draws[0].scale, 0.5);
  EXPECT_EQ(encoder_.width, 320);
  EXPECT_EQ(encoder_.height, 240);
  EXPECT_EQ(encoder_.quality, 75);

  const auto& request = http_.sent()[0].request;
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://web.test/performer/idle/imageUpload.php");
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
  // In the form / becomes %2F and = becomes %3D, so /9j7/w== is sent as %2F9j7%2Fw%3D%3D.
  EXPECT_EQ(request.body, "imageFile=%2F9j7%2Fw%3D%3D&fileName=up-101.jpg");
  const auto form = rt::text::decodeForm(request.body);
  ASSERT_TRUE(form);
  // Reading the body back through the form and Base64 decoders must give the encoder's bytes
  // again.
  EXPECT_EQ(*rt::text::base64Decode(*rt::text::findFormValue(*form, "imageFile")), std::string("\xFF\xD8\xFB\xFF", 4));

  // Two more intervals, two more uploads. None of the requests has been answered, so a tick does
  // not wait for the upload before it.
  loop_.advance(120'000);
  EXPECT_EQ(http_.sent().size(), 3u) << "repeats without end";
}

// Each case spoils one of the conditions for starting and leaves the others good, so a failure
// points to a single check.
struct StartCase {
  const char* name;
  std::string url;
  double interval;
  bool screenShown;
  bool onAir;
};
void PrintTo(const StartCase& c, std::ostream* out) { *out << c.name; }
class ImageUploadStart : public ImageUploadTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ImageUploadStart, DoesNothingUnlessEverythingIsReady) {
  stay_.screenShown = GetParam().screenShown;
  stay_.onAir = GetParam().onAir;
  auto upload = make(GetParam().url, GetParam().interval);
  upload->start();
  // The refusal shows at once: the timer is not started at all, rather than started and then idle.
  // The ten minutes after it would hold ten ticks at 60 seconds.
  EXPECT_FALSE(upload->running());
  loop_.advance(10 * 60'000);
  EXPECT_TRUE(http_.sent().empty());
}

// An address must be there and begin with https, the screen must be shown, she must be on air, and
// the interval must be above zero.
INSTANTIATE_TEST_SUITE_P(Cases, ImageUploadStart,
                         ::testing::Values(StartCase{"no_address", "", 60, true, true},
                                           StartCase{"plain_http_address", "http://w/idle", 60, true, true},
                                           StartCase{"screen_not_shown", "https://w/idle", 60, false, true},
                                           StartCase{"on_a_break", "https://w/idle", 60, true, false},
                                           StartCase{"zero_interval", "https://w/idle", 0, true, true},
                                           StartCase{"negative_interval", "https://w/idle", -5, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct StopCase {
  const char* name;
  // Points to the FakeStay field to switch off, which lets one test body serve all three
  // conditions.
  bool FakeStay::*condition;
};
void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }
class ImageUploadStop : public ImageUploadTest, public ::testing::WithParamInterface<StopCase> {};

// The upload is not told of the change. It finds it at the tick at 120,000 ms, stops there and
// sends nothing, so the count stays at the one picture sent at 60,000 ms.
TEST_P(ImageUploadStop, ATickThatFindsTheStayChangedStopsWithoutUploading) {
  auto upload = make();
  upload->start();
  loop_.advance(60'000);
  ASSERT_EQ(http_.sent().size(), 1u);
  // The member access on the right binds tighter than the pointer to member, so this reads as
  // stay_.*(GetParam().condition).
  stay_.*GetParam().condition = false;
  loop_.advance(60'000);
  EXPECT_FALSE(upload->running());
  loop_.advance(10 * 60'000);
  EXPECT_EQ(http_.sent().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ImageUploadStop,
                         ::testing::Values(StopCase{"screen_left", &FakeStay::screenShown},
                                           StopCase{"off_air", &FakeStay::onAir},
                                           StopCase{"disconnected", &FakeStay::connected}),
                         [](const auto& info) { return std::string(info.param.name); });

class ImageUploadScale : public ImageUploadTest, public ::testing::WithParamInterface<double> {};

// The scale is judged before the preview is asked to draw, so the list of drawings stays empty
// too. NaN needs its own case because every ordered comparison with it is false, and a check such
// as "not above zero" can let it through.
TEST_P(ImageUploadScale, ThatMakesNoSensiblePictureDrawsAndUploadsNothing) {
  auto upload = make("https://web.test/performer/idle", 60, GetParam());
  upload->start();
  loop_.advance(60'000);
  EXPECT_TRUE(preview_.draws.empty());
  EXPECT_TRUE(http_.sent().empty());
}

// 0.1 % of 640 x 480 rounds down to no pixel; 1000 % would be 6400 pixels wide.
INSTANTIATE_TEST_SUITE_P(Cases, ImageUploadScale,
                         ::testing::Values(0.0, 0.1, -50.0, 1000.0, std::numeric_limits<double>::quiet_NaN()));

// False, the end of stealth, starts the timer without a call of start(), and true stops it. The
// stop at 30 seconds comes before the first tick, so nothing has been sent until the minute after
// the second start.
TEST_F(ImageUploadTest, StealthStopsAndItsEndStartsAgain) {
  auto upload = make();
  upload->timerByChangeStealth(false);
  EXPECT_TRUE(upload->running());
  loop_.advance(30'000);
  upload->timerByChangeStealth(true);
  EXPECT_FALSE(upload->running());
  loop_.advance(10 * 60'000);
  EXPECT_TRUE(http_.sent().empty());
  upload->timerByChangeStealth(false);
  loop_.advance(60'000);
  EXPECT_EQ(http_.sent().size(), 1u);
}

// The request is still unanswered when the upload is destroyed, so it has to be cancelled with it:
// the open count falls from 1 to 0.
TEST_F(ImageUploadTest, DroppingItCancelsAnUploadUnderWay) {
  auto upload = make();
  upload->start();
  loop_.advance(60'000);
  ASSERT_EQ(http_.openCount(), 1u);
  upload.reset();
  EXPECT_EQ(http_.openCount(), 0u);
}

}  // namespace
