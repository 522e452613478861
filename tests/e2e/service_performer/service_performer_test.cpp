// The performer's requests of the app against the real service over HTTPS with the demo
// performer hana (code 101): push registration, start of work, profile line and picture,
// stamp card, a diamond asked for outside a two-shot and the idle snapshot. Timers run on
// a virtual clock; the requests go over the app's verified HTTPS client and are answered
// on the Qt loop.

#include <QImage>

#include <algorithm>

#include <gtest/gtest.h>

#include "app/gateway_operations.h"
#include "app/performer/dia_action.h"
#include "app/performer/image_upload.h"
#include "app/performer/profile_line_save.h"
#include "app/performer/profile_picture.h"
#include "app/performer/site_address.h"
#include "app/performer/stamp_card_requests.h"
#include "app/performer/start_of_work_notice.h"
#include "app/platform/sdk_push_notification.h"
#include "app/remoting_service.h"
#include "desktop/push/local_push_sdk.h"
#include "desktop/render/qt_jpeg_encoder.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

using namespace app::performer;

// These three name one demo account: the id and password for requests that log in, the code for
// those that address the performer by number.
constexpr const char* kId = "hana";
constexpr const char* kPassword = "hana-demo-101";
constexpr std::int64_t kCode = 101;

// Points the app's settings at the running service and collects debug output, which is how tests
// see outcomes that reach them through no callback.
class ServicePerformer : public service_e2e::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    settings_.webHost = service_->web();
    settings_.gatewayUrl = service_->web() + "/pelm/gateway";
    // The line arrives as a view, so it is stored as a string of its own. The sink that was set
    // before is kept for TearDown.
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
  }
  void TearDown() override {
    // The installed sink captures this fixture, so the earlier one is put back before the fixture
    // is destroyed.
    rt::setDebugSink(std::move(previousSink_));
    ServiceTest::TearDown();
  }

  // Matches a whole line, not a part of one, so callers must give the exact text including tabs
  // and prefixes.
  bool debugHas(const std::string& line) const { return std::find(debug_.begin(), debug_.end(), line) != debug_.end(); }

  // Fetches the card anew on each call. A transport error is passed on as the result's error, so
  // callers can tell it from a card with no stamps.
  rt::Result<StampCardState> stampCard() {
    auto answer = fetch(stampStateRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
    if (!answer) return answer.error();
    return readStampState(*answer);
  }

  app::DeploymentSettings settings_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

TEST_F(ServicePerformer, PushRegistrationOfAPerformerIsStoredAndAWrongPasswordIsNot) {
  testing_support::TempFolder installFolder;
  desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(installFolder.path()));
  // The notification handler is empty because only the registration is under test.
  app::SdkPushNotification push(sdk, *http_, settings_, [](std::string_view, const rt::push::NotificationData&) {});

  push.registerAccount(kId, kPassword, app::IPushNotification::KIND_PERFORMER);
  spinUntil([&] { return debugHas("push registration answered 200: OK"); });
  EXPECT_TRUE(debugHas("push registration answered 200: OK"));

  // Uses another account than the first call. With the same id, the row stored by the successful
  // registration would hide whether the refused one had been stored as well.
  push.registerAccount("sakura", "wrong-password", app::IPushNotification::KIND_PERFORMER);
  spinUntil([&] { return debugHas("push registration answered 401: NG"); });
  EXPECT_TRUE(debugHas("push registration answered 401: NG"));
  // The log must not reveal the password that was sent, whichever line it might appear in.
  for (const auto& line : debug_) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;

  // Read last, because it stops the service that both registrations need.
  auto state = stoppedState();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->pushRegistrationCount(svc::Role::Performer, kId), 1);
  EXPECT_EQ(state->pushRegistrationCount(svc::Role::Performer, "sakura"), 0);
}

TEST_F(ServicePerformer, StartOfWorkNoticeIsAnsweredOnlyForTheRightPassword) {
  bool completed = false;
  startConfigChange(*http_, settings_, kId, kPassword, true, [&] { completed = true; });
  spinUntil([&] { return completed; });
  EXPECT_TRUE(completed);

  // The completion above carries no status, so the refusal is checked by sending the bare request
  // and reading the answer itself.
  const auto refused = fetch(startConfigChangeRequest(settings_, kId, "wrong", false, cacheBreaker(1000)));
  ASSERT_TRUE(refused) << refused.error().describe();
  EXPECT_EQ(refused->status, 401);
}

TEST_F(ServicePerformer, ProfileLineIsSavedWholeAndAWrongPasswordIsRefused) {
  // The ends carry a newline, an ideographic space (the three escaped bytes) and a CRLF, all of
  // which should be gone when the text is read back. Inside, "&", "=" and "%" need escaping in the
  // request: a raw "&" would cut the value off after 今日も.
  const std::string line = profileLineToSave("\n\xE3\x80\x80今日も&よろしく=ね 100%\r\n");
  const auto saved = fetch(profileLineSaveRequest(settings_, kId, kPassword, line, cacheBreaker(10000)));
  ASSERT_TRUE(saved) << saved.error().describe();
  EXPECT_EQ(readProfileLineAnswer(*saved), ProfileLineAnswer::Saved);

  // Sends a different text, so had the refused save gone through, the gateway would answer "x"
  // below.
  const auto refused = fetch(profileLineSaveRequest(settings_, kId, "wrong", "x", cacheBreaker(10000)));
  ASSERT_TRUE(refused);
  EXPECT_EQ(readProfileLineAnswer(*refused), ProfileLineAnswer::NotSaved);

  // The gateway now gives the saved text as the performer's character.
  app::RemotingService gateway(loop_, *http_, settings_.gatewayUrl);
  std::optional<std::optional<app::gateway::PerformerStatus>> status;
  app::gateway::getPerformerStatus(gateway, kCode, [&](auto s) { status = s; });
  spinUntil([&] { return status.has_value(); });
  ASSERT_TRUE(status && *status);
  // The whole line is compared: trimmed at both ends, with the inner space and special characters
  // intact.
  EXPECT_EQ((*status)->character, "今日も&よろしく=ね 100%");
}

TEST_F(ServicePerformer, ProfilePictureAddressAnswersWithAPicture) {
  const std::string png = body(profilePictureUrl(settings_, kCode));
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}

TEST_F(ServicePerformer, StampCardAnswersParseAsTheCardReadsThem) {
  const auto card = stampCard();
  ASSERT_TRUE(card) << card.error().describe();
  EXPECT_EQ(*card, (StampCardState{0, 20, "20"})) << "hana's card: empty, a stamp every 20 minutes";

  // A stamp asked for before the interval has passed earns nothing.
  const auto added = fetch(stampAddRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(added);
  EXPECT_EQ(readStampAdd(*added).value(), 0);

  const auto bonus = fetch(stampBonusRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(bonus);
  EXPECT_EQ(readStampBonus(*bonus), (StampBonusAnswer{false, "NG card not full"}));

  // Works on a copy so that only the bonus key differs and later requests keep the right one. The
  // card is as empty as before, yet the answer changes from "NG card not full" to "NG key": the
  // key is judged first.
  app::DeploymentSettings wrongKey = settings_;
  wrongKey.stampBonusKey = "not_the_real_key";
  const auto refused = fetch(stampBonusRequest(wrongKey, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(refused);
  EXPECT_EQ(readStampBonus(*refused), (StampBonusAnswer{false, "NG key"}));

  // Clearing an unpaid card keeps its stamps.
  const auto cleared = fetch(stampClearRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->status, 200);
  const auto kept = stampCard();
  ASSERT_TRUE(kept) << kept.error().describe();
  EXPECT_EQ(*kept, (StampCardState{0, 20, "20"}));
}

TEST_F(ServicePerformer, AFullCardsBonusIsGrantedOnceAndClearingStartsTheCardAgain) {
  {
    // Ten stamps earned, one interval apart, written while the service is stopped.
    auto state = stoppedState();
    ASSERT_TRUE(state);
    const std::int64_t start = 4'000'000'000;
    // Stamp i is dated start + i * 1200 seconds, from 1200 for the first to 12000 for the tenth,
    // so neighbours lie exactly one 20-minute interval apart. The start value does not fit in a
    // signed 32-bit integer, hence the 64-bit type.
    for (int i = 1; i <= STAMP_CARD_SIZE; ++i) ASSERT_TRUE(state->addStamp(kCode, start + i * 20 * 60));
  }
  // The block above has closed the stored state by now, so the service starts with the stamps
  // already written and no second user of its data.
  ASSERT_TRUE(service_->start()) << service_->output();
  http_ = std::make_unique<desk::QtHttpClient>(loop_, service_e2e::trustFile());
  settings_.webHost = service_->web();  // a restart picks new free ports
  settings_.gatewayUrl = service_->web() + "/pelm/gateway";

  const auto full = stampCard();
  ASSERT_TRUE(full) << full.error().describe();
  EXPECT_EQ(*full, (StampCardState{10, 20, "20"}));
  const auto granted = fetch(stampBonusRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(granted);
  EXPECT_EQ(readStampBonus(*granted), (StampBonusAnswer{true, ""}));
  // The same request a second time, with the card still full: what refuses it is the earlier
  // claim, not the number of stamps.
  const auto again = fetch(stampBonusRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND)));
  ASSERT_TRUE(again);
  EXPECT_EQ(readStampBonus(*again), (StampBonusAnswer{false, "NG already claimed"}));

  ASSERT_TRUE(fetch(stampClearRequest(settings_, kCode, cacheBreaker(STAMP_D_BOUND))));
  const auto fresh = stampCard();
  ASSERT_TRUE(fresh) << fresh.error().describe();
  // Once the bonus is claimed, clearing takes the card from 10 stamps back to 0 while the interval
  // stays at 20.
  EXPECT_EQ(*fresh, (StampCardState{0, 20, "20"}));
}

TEST_F(ServicePerformer, ADiamondAskedForOutsideATwoShotIsCreditedNothing) {
  // No room is in a two-shot: the request is well formed and the pair known, yet refused.
  // (desktop_shell's performer_diamond_test has the pair in a real two-shot.)
  rt::VirtualLoop clock;  // the period's timer runs on this; the requests on the Qt loop
  DiaAction dia(clock, *http_, settings_, 2001, kCode);
  std::vector<std::string> credited;
  // The callback should run only for a credit, so the list has to stay empty.
  dia.startDiaTimer([&](const std::string& answer) { credited.push_back(answer); });

  // Moves the virtual clock one charge term on, which fires the timer without real waiting. The
  // request it sends is answered on the Qt loop, so the spin below is still needed.
  clock.advance(DiaAction::CHARGE_TERM);
  spinUntil([&] { return debugHas("[ERROR]\tDia result: 0"); });
  EXPECT_TRUE(debugHas("[ERROR]\tDia result: 0"));
  EXPECT_TRUE(credited.empty());
  // Looks at the stored credits too, since the app's own view does not prove that the service
  // booked nothing.
  auto state = stoppedState();
  ASSERT_TRUE(state);
  const auto credits = state->diamondCredits();
  ASSERT_TRUE(credits);
  EXPECT_TRUE(credits->empty());
}

// A stay fixed at shown, on air and connected, so its state gives the upload no reason to hold a
// snapshot back. Its code decides the name of the served picture, 101.jpg.
struct OnAirStay final : PerformerStayState {
  bool isPerformerScreenShown() const override { return true; }
  bool isOnAir() const override { return true; }
  bool isConnected() const override { return true; }
  std::int64_t performerCode() const override { return kCode; }
};

// A 640 x 480 preview: left half red, right half blue.
struct TwoColourPreview final : SnapshotSource {
  rt::display::Rect previewBounds() const override { return {-320, -240, 640, 480}; }
  // Draws at whatever size is asked for and ignores the last argument, so the size of the served
  // picture shows the scaling chosen by the uploader.
  rt::display::Image drawPreview(int width, int height, double) override {
    rt::display::Image picture{width, height, {}};
    picture.pixels.resize(static_cast<std::size_t>(width * height));
    // Pixels are stored row by row as alpha, red, green, blue. At a width of 320, columns 0 to 159
    // are opaque red and 160 to 319 opaque blue.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        picture.pixels[static_cast<std::size_t>(y * width + x)] = x < width / 2 ? 0xFFFF0000u : 0xFF0000FFu;
    return picture;
  }
};

TEST_F(ServicePerformer, IdleSnapshotIsUploadedAsAJpegAndServedBack) {
  rt::VirtualLoop clock;
  OnAirStay stay;
  TwoColourPreview preview;
  desk::QtJpegEncoder encoder;
  // The registration record's values: the service's idle address, scale 50, every 60 s.
  ImageUpload upload({clock, *http_, stay, preview, encoder}, service_->web() + "/performer/idle", 50, 60);
  upload.start();
  // The clock counts milliseconds: 60'000 is one full period of the 60 seconds given above.
  clock.advance(60'000);

  const std::string address = service_->web() + "/performer/idle/101.jpg";
  std::optional<rt::http::Response> served;
  // The test gets no signal when the upload has finished, so it asks repeatedly, up to 100 times.
  // Any status but 200 counts as not there yet, while a transport error ends the test at once.
  for (int attempt = 0; attempt < 100 && !served; ++attempt) {
    auto r = fetch(rt::http::get(address));
    ASSERT_TRUE(r) << r.error().describe();
    if (r->status == 200) served = std::move(*r);
  }
  ASSERT_TRUE(served) << "no snapshot served";
  EXPECT_EQ(served->header("Content-Type"), "image/jpeg");
  QImage image;
  ASSERT_TRUE(image.loadFromData(reinterpret_cast<const uchar*>(served->body.data()),
                                 static_cast<int>(served->body.size()), "JPEG"));
  // Scale 50 halves the 640 x 480 preview to 320 x 240.
  EXPECT_EQ(image.width(), 320);
  EXPECT_EQ(image.height(), 240);
  // Both points lie well away from the colour edge at column 160, and the limit is 200 instead of
  // 255 because JPEG is lossy.
  EXPECT_GT(qRed(image.pixel(40, 120)), 200);
  EXPECT_GT(qBlue(image.pixel(280, 120)), 200);
}

TEST(QtJpegEncoder, RefusesWhatItCannotEncode) {
  // This test has no fixture to prepare Qt, so it asks for the application object itself before
  // using the encoder.
  service_e2e::qtApp();
  desk::QtJpegEncoder encoder;
  rt::display::Image picture{2, 2, {0xFF000000u, 0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}};
  const auto jpeg = encoder.encode(picture, 75);
  ASSERT_TRUE(jpeg) << jpeg.error().describe();
  // FF D8 is the marker that opens every JPEG stream.
  EXPECT_EQ(jpeg->substr(0, 2), "\xFF\xD8");
  // Quality ends at 100, so 101 is refused instead of being lowered to fit.
  EXPECT_FALSE(encoder.encode(picture, 101));
  EXPECT_FALSE(encoder.encode(rt::display::Image{}, 75));
  // A 3 x 3 picture needs 9 pixels and has 1; encoding it would read past the end of the vector.
  EXPECT_FALSE(encoder.encode(rt::display::Image{3, 3, {0u}}, 75)) << "fewer pixels than its size";
}

}  // namespace
