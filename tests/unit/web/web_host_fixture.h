/*
 * Sets up a navigation host over fake services, with hooks that write into plain members which the
 * tests read back. SetUp connects the app's shared services to members of the fixture and loads
 * the design, but makes no host. A test first calls seedURLSet and, if it needs one, saveLogin,
 * then makeHost, and from there drives pages through the first web view. Work is queued on the
 * virtual loop, so results often appear only after runPending. TearDown destroys the host first
 * and then detaches the shared services.
 */
#pragma once
// What the navigation host's tests share: the virtual loop, a stage holding main.json, a
// URL set from the cache, the saved login in a temp folder, fake web views, purchase, push,
// attribution SDK and photo library, and the debug lines.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "app/platform/attribution_controller.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "app/startup/url_manager.h"
#include "app/utils/external_logger.h"
#include "app/utils/media/camera_roll_service.h"
#include "app/utils/media/media_services.h"
#include "app/web/web_navigation_host.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_source.h"
#include "tests/support/fake_attribution_sdk.h"
#include "tests/support/fake_photo_media.h"
#include "tests/support/fake_web_view.h"
#include "tests/support/temp_folder.h"

namespace web_test {

// Used both for the settings and for the URL manager, so the two agree on which site is the
// service's own.
inline constexpr const char* kWebHost = "https://web.test";

// Every URL key's value on the stand-in site of these tests.
inline const std::map<std::string, std::string>& urlSet() {
  // Built on the first call and kept for the whole run, so the returned reference stays valid. The
  // tavi performer login ends in "_tavi" so that the nira address "/performer/chat_login?code=101"
  // does not contain it. Otherwise the earlier rule would take that address and the test of the
  // two-part rule would prove nothing.
  static const std::map<std::string, std::string> set = {
      {"call_topPage", "https://web.test/"},
      {"call_LoginAuthMem", "https://web.test/account/auto_login.html"},
      {"call_LoginAuthPer", "https://web.test/performer/auto_login.html"},
      {"notify_chatLoginPer", "/performer/chat_login_tavi"},
      {"notify_chatLoginMem", "/notify/chat_login_member"},
      {"notify_chatLoginNiraPerPart1", "/performer/chat_login?"},
      {"notify_chatLoginNiraPerPart2", "mode=start"},
      {"notify_buyPoint", "/notify/buy_point"},
      {"notify_uploadImg", "/notify/upload_image"},
      {"notify_loginMem", "/account/login.do"},
      {"notify_loginPer", "/performer/login.do"},
      {"notify_registerMem", "registered=1"},
      {"notify_logoutPer", "/performer/logout.html"},
      {"notify_logoutMem", "/account/logout.html"},
  };
  return set;
}

// Records purchases instead of opening a store, and counts initLock calls as the sign that the
// purchase lock was released.
class FakePurchase final : public app::IPurchaseController {
 public:
  void init() override {}
  void purchase(std::string_view productId, std::int64_t memberCode) override {
    purchases.emplace_back(std::string(productId), memberCode);
  }
  // The callback is dropped, so no result ever comes back through it. The tests call the host's
  // getPurchase directly.
  void setCallback(Callback) override {}
  std::optional<app::PurchaseItem> getItemDetail(std::string_view) const override { return std::nullopt; }
  void initLock() override { ++unlocks; }
  std::vector<std::pair<std::string, std::int64_t>> purchases;
  int unlocks = 0;
};

// Keeps each registration as id, password and kind, in that order, so a test can compare a whole
// row at once.
class FakePush final : public app::IPushNotification {
 public:
  void registerAccount(std::string_view id, std::string_view password, std::string_view kind) override {
    registrations.push_back({std::string(id), std::string(password), std::string(kind)});
  }
  bool setForeground(bool inFront) override { return inFront; }
  std::vector<std::array<std::string, 3>> registrations;
};

// Tests that need the host's guest behaviour use this class as it is, and fixtures for a logged-in
// member build on it.
class WebHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sink comes first so that lines written during the rest of the setup are caught as well.
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
    settings_.webHost = kWebHost;
    settings_.gatewayUrl = "https://gateway.test/pelm/gateway";
    app::URLManager::configure(stores_, kWebHost);
    app::configureMediaServices(nullptr, &permissions_);
    app::CameraRollService::configure(&library_);
    app::AttributionController::configure(&sdk_, {"apptoken1234", "regtok", "paytok"});
    app::AttributionController::getInstance().start();
    // Without the variable the design folder is looked for under the working directory, so the
    // tests must then run from the source root.
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    designs_ = std::make_unique<rt::display::DesignDirectory>(std::string(source ? source : ".") + "/design");
    rt::display::DesignLoader loader(*designs_);
    // The host states itself what it needs from the design, so the loader gets that list and not a
    // copy kept here.
    auto main = loader.load("main.json", app::WebNavigationHost::designNeeds());
    ASSERT_TRUE(main) << main.error().describe();
    // The plain pointer is taken before ownership moves to the stage. It stays usable as long as
    // the stage keeps the element.
    root_ = main->get();
    stage_.root().addChild(std::move(*main));
  }
  void TearDown() override {
    // The hooks capture members declared after host_, which would be destroyed before it, so the
    // host has to go explicitly here. The loop then runs what the host has left queued, while the
    // views and the stage still exist.
    host_.reset();
    loop_.runPending();
    // The manager was configured with stores_, whose folder belongs to this test, and must not
    // carry its URL set into the next one.
    app::URLManager::resetForTest();
    app::CameraRollService::configure(nullptr);
    app::configureMediaServices(nullptr, nullptr);
    app::AttributionController::configure(nullptr, {});
    rt::setDebugSink(std::move(previousSink_));
  }

  // The URL set from its cache, without the keys in `missing`.
  void seedURLSet(const std::vector<std::string>& missing = {}) {
    // Opened under the same store name the app uses for its URL cache, so the manager finds these
    // values as if they had been saved earlier.
    auto store = std::move(stores_.open(app::StoreNames::urlCache(app::PelmResources::OWNER_CODE)).value());
    int count = 0;
    for (const auto& [key, value] : urlSet()) {
      if (std::find(missing.begin(), missing.end(), key) != missing.end()) continue;
      store.setText(key, value);
      ++count;
    }
    // The count covers the keys really written, so a set with gaps still agrees with its own
    // number: 13 when one of the 14 is left out.
    store.setNumber(std::string(app::StoreNames::URL_CACHE_URL_NUM), count);
    // The store is closed before the manager is first asked for, so that the manager reads a
    // finished cache.
    ASSERT_TRUE(store.close());
    app::URLManager::getInstance();
  }

  void saveLogin(int role, std::string id, std::string pass) {
    // Saved through the same class the host reads from, so the login takes the real path through
    // the store.
    savedLogin_.saveAuthenticationData(std::make_shared<app::AuthenticationData>(role, std::move(id), std::move(pass)));
  }

  void makeHost(bool withPurchase = true, bool withPush = true) {
    // The hooks for the screen and the URL type read members when they are called, so a test can
    // change screen_ or urlType_ after the host exists.
    app::WebNavigationHooks hooks;
    hooks.chatLogin = [this](const app::ChatLoginData& d) { chatLogins_.push_back(d); };
    hooks.currentScreen = [this] { return screen_; };
    // Fixed codes that come back in expectations: 2001 as the buyer of a purchase and 101 in the
    // diamond page's address.
    hooks.memberCode = [] { return std::int64_t{2001}; };
    hooks.performerCode = [] { return std::int64_t{101}; };
    hooks.urlType = [this] { return urlType_; };
    hooks.keepAwake = [this](bool on) { awake_.push_back(on); };
    hooks.stopFollowingOrientation = [this] { ++orientationStops_; };
    hooks.writeMemberSystemLine = [this](const std::string& t, const std::string& c) { systemLines_.push_back({t, c}); };
    hooks.dropPerformerController = [this] { ++performerDrops_; };
    hooks.diamondRect = [] { return rt::display::Rect{0, 120, 1080, 984}; };
    // Purchase and push are the two optional services, and a null pointer means that the device
    // has none.
    app::WebNavigationDeps deps{loop_,         stage_,         *root_,
                                webViews_,     savedLogin_,    settings_,
                                withPurchase ? &purchase_ : nullptr,
                                withPush ? &push_ : nullptr,    decoder_, encoder_};
    auto made = app::WebNavigationHost::create(std::move(deps), std::move(hooks));
    ASSERT_TRUE(made) << made.error().describe();
    host_ = std::move(*made);
  }

  // Views are numbered in the order they were made. The host's main view is number 0, and the
  // diamond pages follow from 1.
  testing_support::FakeWebView& view() { return *webViews_.view(0); }
  // Lets the page at `address` load and finish.
  void openPage(const std::string& address) {
    // The first run lets the load begin, complete() reports the page as finished, and the second
    // run handles what the host queued in reply.
    view().load(address);
    loop_.runPending();
    view().complete();
    loop_.runPending();
  }
  bool debugHas(std::string_view text) const {
    return std::any_of(debug_.begin(), debug_.end(), [&](const std::string& l) { return l.find(text) != l.npos; });
  }

  // The loop stands first because the stage, the web views and the permissions are built on it. In
  // the same way the folder comes before the stores, and the stores before the saved login.
  rt::VirtualLoop loop_;
  rt::display::Stage stage_{loop_, 1080, 1920};
  testing_support::TempFolder dir_;
  rt::store::StoreFolder stores_{dir_.path()};
  app::SavedLogin savedLogin_{stores_};
  app::DeploymentSettings settings_;
  testing_support::FakeWebViewFactory webViews_{loop_};
  FakePurchase purchase_;
  FakePush push_;
  testing_support::FakeAttributionSdk sdk_;
  testing_support::FakePhotoLibrary library_;
  testing_support::FakeDevicePermissions permissions_{loop_};
  testing_support::SizeOnlyImageDecoder decoder_;
  testing_support::RecordingJpegEncoder encoder_;
  std::unique_ptr<rt::display::DesignDirectory> designs_;
  rt::display::Element* root_ = nullptr;
  std::unique_ptr<app::WebNavigationHost> host_;

  // Screen 1 shows the web pages. The tests set 2 to stand for an open chat.
  int screen_ = 1;
  std::string urlType_ = "nira";
  std::vector<app::ChatLoginData> chatLogins_;
  std::vector<bool> awake_;
  int orientationStops_ = 0, performerDrops_ = 0;
  std::vector<std::pair<std::string, std::string>> systemLines_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

}  // namespace web_test
