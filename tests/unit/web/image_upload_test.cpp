// The photo a page asks for: library and permission, scaling, encoding and the script call.

#include "app/web/base64_image_uploader.h"

#include <gtest/gtest.h>

#include "app/utils/external_logger.h"
#include "app/utils/media/camera_roll_service.h"
#include "app/utils/media/media_services.h"
#include "app/web/picture_scaling.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/text/base64.h"
#include "runtime/text/percent_coding.h"
#include "tests/support/fake_photo_media.h"

namespace {

using rt::media::Device;
using testing_support::FakeDevicePermissions;
using testing_support::FakePhotoLibrary;

// Drives the uploader through its whole chain: permission, library, decoder, scaling, encoder and
// finally the callback that receives the script address.
class ImageUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = rt::setDebugSink([this](std::string_view l) { debug_.emplace_back(l); });
    // Installed after the debug sink, so that a picture that fails to load can be seen as a line
    // in debug_.
    app::ExternalLogger::registerGlobalErrorHandler();
    app::configureMediaServices(nullptr, &permissions_);
    app::CameraRollService::configure(&library_);
  }
  void TearDown() override {
    // The services hold pointers to members of this fixture and are cleared before those members
    // go. The logger is shut down while the test's sink is still in place.
    app::CameraRollService::configure(nullptr);
    app::configureMediaServices(nullptr, nullptr);
    app::ExternalLogger::shutdown();
    rt::setDebugSink(std::move(previous_));
  }
  // Picks the "picture file" `bytes` and returns the addresses handed to the page.
  std::vector<std::string> pick(std::string bytes) {
    // The permission answer comes through the loop, so the library is open only after the first
    // run. The second run lets the chosen photo pass through decoding and encoding to the
    // callback.
    uploader_.browseForImage();
    loop_.runPending();
    EXPECT_TRUE(library_.open());
    library_.choose(rt::media::PickedPhoto{"photo.jpg", std::move(bytes)});
    loop_.runPending();
    return results_;
  }

  rt::VirtualLoop loop_;
  FakeDevicePermissions permissions_{loop_};
  FakePhotoLibrary library_;
  testing_support::SizeOnlyImageDecoder decoder_;
  testing_support::RecordingJpegEncoder encoder_;
  std::vector<std::string> results_;
  // Declared after the decoder, the encoder and results_, which it refers to, so that they exist
  // before it and are destroyed after it.
  app::web::Base64ImageUploader uploader_{decoder_, encoder_, [this](const std::string& a) { results_.push_back(a); }};
  std::vector<std::string> debug_;
  rt::DebugSink previous_;
};

// The file text is the picture itself, as the decoder takes the size from it: "1280x960" is a
// picture of that size. Width and height are what the encoder must receive.
struct SizeCase {
  const char* file;
  int width, height;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.file; }
class UploadSizes : public ImageUpload, public ::testing::WithParamInterface<SizeCase> {};

// A picture that already fits keeps its size but is still encoded again, so the page gets JPEG
// data whatever was picked.
TEST_P(UploadSizes, TheLongerSideIsAtMost640AndEveryPictureIsReEncodedAtQuality90) {
  const auto results = pick(GetParam().file);
  ASSERT_EQ(encoder_.calls.size(), 1u);
  EXPECT_EQ(encoder_.calls[0].width, GetParam().width);
  EXPECT_EQ(encoder_.calls[0].height, GetParam().height);
  EXPECT_EQ(encoder_.calls[0].quality, 90);
  ASSERT_EQ(results.size(), 1u);
  // This is the encoder's output for the given size, closed by two bytes outside ASCII, so the
  // address matches only if binary data survives base64.
  const std::string jpeg = "JPEG:" + std::to_string(GetParam().width) + "x" + std::to_string(GetParam().height) + "\xff\xfe";
  const std::string base64 = rt::text::base64Encode(jpeg);
  EXPECT_EQ(results[0], "javascript:viewImage('" + rt::text::percentEncode(base64, rt::text::PercentSet::Escape) + "')");
}

// The scale is 640 over the longer side and the results are rounded up: 1000x333 is scaled by
// 0.64, and 213.12 becomes 214. For 641x10 the height of about 9.98 becomes 10. A smaller picture
// such as 600x400 is not enlarged.
INSTANTIATE_TEST_SUITE_P(Table, UploadSizes,
                         ::testing::Values(SizeCase{"1280x960", 640, 480}, SizeCase{"600x400", 600, 400},
                                           SizeCase{"960x1280", 480, 640}, SizeCase{"641x10", 640, 10},
                                           SizeCase{"1000x333", 640, 214}));

TEST_F(ImageUpload, TheScriptCallCarriesThePaddingPercentEncoded) {
  const auto results = pick("1280x960");
  ASSERT_EQ(results.size(), 1u);
  // The 14 bytes leave two over after four groups of three, so the base64 text ends in one equals
  // sign, which must appear as %3D.
  EXPECT_NE(results[0].find("%3D"), std::string::npos);  // "JPEG:640x480\xff\xfe" needs padding
  EXPECT_EQ(results[0].find('='), std::string::npos);
}

// A refusal stops before the library is opened and is not remembered as final: the next browse
// asks again. Once granted, later browses go straight to the library.
TEST_F(ImageUpload, APermissionIsAskedOnceAndARefusalOrCancelDoesNothing) {
  permissions_.answer = false;
  uploader_.browseForImage();
  loop_.runPending();
  EXPECT_EQ(permissions_.requests, 1);
  EXPECT_EQ(library_.browses, 0);

  permissions_.answer = true;
  uploader_.browseForImage();
  loop_.runPending();
  EXPECT_EQ(library_.browses, 1);
  // Cancelling ends this pick without a result and leaves the uploader ready for the next browse.
  library_.cancel();
  uploader_.browseForImage();  // granted now: no second question
  loop_.runPending();
  // Three browses make two requests, one refused and one granted. The library opens twice, for the
  // second and third browse.
  EXPECT_EQ(permissions_.requests, 2);
  EXPECT_EQ(library_.browses, 2);
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(app::CameraRollService::isAvailable());
}

// The failure comes after the pick, so nothing is encoded and the page gets no call. The error
// line has to contain the file's text.
TEST_F(ImageUpload, AFileThatDoesNotDecodeGoesToTheGlobalErrorHandler) {
  EXPECT_TRUE(pick("not a picture").empty());
  EXPECT_TRUE(encoder_.calls.empty());
  EXPECT_TRUE(std::any_of(debug_.begin(), debug_.end(), [](const std::string& l) {
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    return l.rfind("[ERROR]\tapp::UnhandledLoadError\t", 0) == 0 && l.find("not a picture") != std::string::npos;
  }));
}

// The second argument of setup says whether to ask for permission first. Without a library even
// that question is left out, since there would be nothing to open.
TEST(CameraRollService, WithoutALibraryNothingIsHandedOverOrAsked) {
  rt::VirtualLoop loop;
  FakeDevicePermissions permissions(loop);
  app::configureMediaServices(nullptr, &permissions);
  app::CameraRollService::configure(nullptr);
  int calls = 0;
  app::CameraRollService::setup([&](rt::media::PhotoLibrary&) { ++calls; }, true);
  loop.runPending();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(permissions.requests, 0);
  EXPECT_FALSE(app::CameraRollService::isAvailable());

  FakePhotoLibrary library;
  app::CameraRollService::configure(&library);
  // The comparison adds one only if the callback receives the very library that was configured,
  // not just some library.
  app::CameraRollService::setup([&](rt::media::PhotoLibrary& l) { calls += &l == &library; }, false);
  EXPECT_EQ(calls, 1);  // no request wanted: at once
  // A configured library is not enough to be available: no permission was requested or granted in
  // this test.
  EXPECT_FALSE(app::CameraRollService::isAvailable());
  // Both services point at locals of this test and must be cleared before it returns.
  app::CameraRollService::configure(nullptr);
  app::configureMediaServices(nullptr, nullptr);
}

TEST(PictureScaling, AveragesTheCoveredPixels) {
  rt::display::Image picture;
  picture.width = 4;
  picture.height = 2;
  // Two rows of four ARGB pixels: black, blue, white, white above black, blue, black, black. At
  // half size each result pixel averages a block of two by two.
  picture.pixels = {0xff000000, 0xff0000ff, 0xffffffff, 0xffffffff, 0xff000000, 0xff0000ff, 0xff000000, 0xff000000};
  const auto half = app::web::scaledPicture(picture, 0.5);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  // The left block has two black and two blue pixels, so blue is 510 / 4 = 127.5, rounded up to
  // 0x80. Alpha stays full because the four pixels are opaque.
  EXPECT_EQ(half.pixels[0], 0xff000080u);  // black and blue: half blue
  EXPECT_EQ(half.pixels[1], 0xff808080u);  // white over black
  // A factor of one must give back the same pixels, with no blending between neighbours.
  const auto same = app::web::scaledPicture(picture, 1.0);
  EXPECT_EQ(same.pixels, picture.pixels);
  const auto odd = app::web::scaledPicture(picture, 0.3);  // ceil(1.2) x ceil(0.6)
  EXPECT_EQ(odd.width, 2);
  EXPECT_EQ(odd.height, 1);
}

}  // namespace
