/*
 * Builds the whole application object around fakes that the fixture owns and records what it hands
 * over to the chat rooms. A test normally calls makeApp, then launchAndResize, then
 * completeStartUp, and each step depends on the one before. Requests go through the fake client of
 * the base fixture, and work posted to the virtual loop runs when a helper or the test runs the
 * loop. The design is read from the source tree, so the environment must name that folder.
 */
#pragma once
// The application object on the virtual clock: main.json on a stage, the fake HTTP client,
// dialogs, platform, web pages, push service and devices; helpers that drive the platform's
// launch and resize events and answer the start-up documents.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/platform/attribution_controller.h"
#include "app/platform/ipurchase_controller.h"
#include "app/platform/ipush_notification.h"
#include "app/resource/user.h"
#include "app/w_main.h"
#include "app/w_main_desktop.h"
#include "app/utils/media/media_services.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "tests/support/fake_app_platform.h"
#include "tests/support/fake_attribution_sdk.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/fake_media_devices.h"
#include "tests/support/fake_web_pages.h"
#include "tests/unit/startup/startup_fixture.h"

namespace startup_test {

// Records each call in order, so tests can check how often and in what sequence the application
// object talked to the push service.
class FakePush final : public app::IPushNotification {
 public:
  // Owns copies of the text, because the arguments are views that may not outlive the call.
  struct Registration {
    std::string id, password, kind;
  };
  std::vector<Registration> registrations;
  std::vector<bool> foregroundFlags;
  void registerAccount(std::string_view id, std::string_view password, std::string_view kind) override {
    registrations.push_back({std::string(id), std::string(password), std::string(kind)});
  }
  bool setForeground(bool inFront) override {
    foregroundFlags.push_back(inFront);
    return inFront;
  }
};

// Keeps the result callback the application object registers.
class FakePurchase final : public app::IPurchaseController {
 public:
  // Empty until the application object registers itself; calling it then delivers a purchase
  // result as the shop would.
  Callback callback;
  void init() override {}
  void purchase(std::string_view, std::int64_t) override {}
  void setCallback(Callback c) override { callback = std::move(c); }
  std::optional<app::PurchaseItem> getItemDetail(std::string_view) const override { return std::nullopt; }
  void initLock() override {}
};

// The iOS numbers are fixed at 0, so an update for the desktop build 21 can only come from the
// version argument: 21 continues the start-up, 22 stops it.
inline std::string updateDocument(int version, int urlSetVersion, const std::string& urlType = "nira") {
  return "<u><versionNumber>" + std::to_string(version) + "</versionNumber><versionNumberiOS>0</versionNumberiOS>" +
         "<versionURLSet>" + std::to_string(urlSetVersion) + "</versionURLSet><versionURLSetiOS>0</versionURLSetiOS>" +
         "<urlSet>" + kURLSetAddress + "</urlSet><performerURLType>" + urlType + "</performerURLType></u>";
}

// For a member, the code is that of the performer whose room is entered, and "p=true" asks for
// peeping. memberLaunch(12, true) therefore ends as the entry {12, true}.
inline std::string memberLaunch(int code, bool peep = false) {
  return "orvencast://chat?mode=m&id=taro&pass=taro-demo-2001&code=" + std::to_string(code) + (peep ? "&p=true" : "");
}
// Here the code is the performer's own, and it is the one her stay starts with.
inline std::string performerLaunch(int code) {
  return "orvencast://chat?mode=p&id=hana&pass=hana-demo-101&code=" + std::to_string(code);
}

// A member room entry as handed over.
struct MemberEntry {
  int performerCode;
  bool peeping;
  // Lets whole lists of entries be compared in one expectation.
  bool operator==(const MemberEntry&) const = default;
};
inline void PrintTo(const MemberEntry& e, std::ostream* os) { *os << e.performerCode << (e.peeping ? " peeping" : ""); }

// Holds everything the application object refers to, so that object must go first; TearDown sees
// to it explicitly and does not rely on the order of the members.
class WMainTest : public StartupTest {
 protected:

  void SetUp() override {
    // The base comes first because it sets up the debug sink, the JSON loader and the URL manager
    // that start-up uses.
    StartupTest::SetUp();
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    // A fatal failure during SetUp keeps the test body from running, so a missing folder or design
    // stops here and not at a null element later.
    ASSERT_NE(source, nullptr);
    rt::display::DesignDirectory folder(std::string(source) + "/design");
    rt::display::DesignLoader loader(folder);
    auto main = loader.load("main.json", app::WMain::needs());
    ASSERT_TRUE(main) << main.error().describe();
    main_ = *main;
    stage_.root().addChild(main_);
    settings_.webHost = kWebHost;
    settings_.marketUrl = "https://store.test/lumo";
    // These settings are process-wide and point into this fixture, so TearDown has to clear them.
    app::configureMediaServices(&devices_, &permissions_);
    app::AttributionController::configure(&attribution_, {"app-token", "", ""});
  }
  // Destroys the application object while its services still exist, then clears the global
  // pointers, and resets the base last.
  void TearDown() override {
    app_.reset();
    app::configureMediaServices(nullptr, nullptr);
    app::AttributionController::configure(nullptr, {});
    StartupTest::TearDown();
  }

  void makeApp() {
    app::WMainServices services{.loop = loop_,
                                .stage = stage_,
                                .root = *main_,
                                .http = http_,
                                .stores = stores_,
                                .settings = settings_,
                                .dialogs = dialogs_,
                                .platform = platform_,
                                .savedLogin = savedLogin_,
                                .purchase = &purchase_,
                                .push = &push_,
                                .constants = app::WMainDesktop::constants(settings_),
                                .createWebPages =
                                    [this](app::WebNavigationHooks hooks) -> rt::Result<std::unique_ptr<app::WebPages>> {
                                      // Keeping the hooks lets a test call back into the
                                      // application object the way the web pages would.
                                      webHooks_ = std::move(hooks);
                                      auto pages = std::make_unique<testing_support::FakeWebPages>();
                                      // The raw pointer is taken before ownership moves to the
                                      // application object. It is valid while that object keeps
                                      // the pages and must not be used after the object is gone.
                                      web_ = pages.get();
                                      return std::unique_ptr<app::WebPages>(std::move(pages));
                                    }};
    // The hand-over ends in lists and counters, so no real chat room is needed.
    app::WMainHandOver handOver{
        .enterMemberRoom = [this](int code, bool peeping) { memberEntries_.push_back({code, peeping}); },
        .startPerformerStay = [this](const app::ChatLoginData& login) { performerStays_.push_back(login.performerCode()); },
        .memberBackKey = [this] { ++memberBackKeys_; },
        .performerBackKey = [this] { ++performerBackKeys_; }};
    app_ = std::make_unique<app::WMain>(std::move(services), std::move(handOver));
  }

  // The first launch event, then the first screen-size change: the update check starts.
  void launchAndResize(std::vector<std::string> arguments = {}, int width = 1080, int height = 1920) {
    // The launch must be processed before the resize, since a resize without a launch starts
    // nothing. The stage begins at 1 by 1, so the default size is a real change.
    platform_.launch(std::move(arguments));
    loop_.runPending();
    stage_.resize(width, height);
    loop_.runPending();
  }
  // Answers the update document and then the URL set: start-up completes.
  void completeStartUp() {
    // Version 21 equals the build, so the chain moves on to the URL set, which has to be
    // downloaded because the cache is empty. The helper therefore suits a first start, not one
    // with a seeded cache.
    answerLast(200, updateDocument(21, 1));
    answerLast(200, urlSetDocument());
  }
  // Presses the centre of the element, converted from its own coordinates to those of the stage.
  // The loop runs between press and release so that each is handled separately.
  void tap(const std::string& path) {
    auto* e = main_->find(path);
    ASSERT_NE(e, nullptr) << path;
    const auto b = e->localBounds();
    const auto at = e->localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
    stage_.pointerDown(at);
    loop_.runPending();
    stage_.pointerUp(at);
    loop_.runPending();
  }
  // The path must exist in the design, as the element is used directly.
  int frameOf(const std::string& path) { return main_->find(path)->currentFrame(); }

  rt::display::Stage stage_{loop_, 1, 1};
  std::shared_ptr<rt::display::Element> main_;
  app::DeploymentSettings settings_;
  testing_support::FakeDialogExtension dialogs_{loop_};
  testing_support::FakeAppPlatform platform_{loop_};
  testing_support::FakeDevices devices_;
  testing_support::FakePermissions permissions_{loop_};
  FakePush push_;
  FakePurchase purchase_;
  app::SavedLogin savedLogin_{stores_};
  // Set when the application object creates its pages, so it is null before makeApp.
  testing_support::FakeWebPages* web_ = nullptr;
  app::WebNavigationHooks webHooks_;
  std::unique_ptr<app::WMain> app_;
  testing_support::FakeAttributionSdk attribution_;
  std::vector<MemberEntry> memberEntries_;
  std::vector<int> performerStays_;
  int memberBackKeys_ = 0;
  int performerBackKeys_ = 0;
};

}  // namespace startup_test
