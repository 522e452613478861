// The application object's start-up chain on the virtual clock: construction, the first
// launch and resize, the update check's outcomes on the start screen, launches before and
// after start-up, the stamp service, chat logins, the back and menu keys and the foreground
// tracking.

#include "app/w_main.h"

#include <algorithm>

#include "tests/unit/startup/w_main_fixture.h"

namespace {

using startup_test::memberLaunch;
using startup_test::performerLaunch;
using startup_test::updateDocument;
using startup_test::WMainTest;
using startup_test::MemberEntry;

constexpr const char* kUpdateAddress = "https://web.test/apk/updateQuon.xml";

// Start-up needs two events in order, a launch and then a size change, and the test tries the
// wrong order first. It also pins the state right after construction, before either event: the
// pages exist but are hidden, and the two-shot timer is set but not running.
TEST_F(WMainTest, ConstructionShowsScreenOneAndWaitsForTheFirstLaunchAndResize) {
  makeApp();
  EXPECT_EQ(app_->currentScreen(), 1);
  EXPECT_FALSE(web_->visible);
  EXPECT_TRUE(platform_.listensForLaunches());
  EXPECT_EQ(app_->getServerPath(), settings_.gatewayUrl);
  EXPECT_EQ(app_->getOwnerCode(), 16605);
  EXPECT_EQ(app_->twoShotWait().delay(), 10000);
  EXPECT_EQ(app_->twoShotWait().repeatCount(), 0);
  EXPECT_FALSE(app_->twoShotWait().running());
  EXPECT_EQ(app_->getVersionDefinition(), app::VersionDefinition("Desktop", 21));
  EXPECT_EQ(app_->getPurchaseItemsInChat().size(), 4u);
  // The purchase results go to the web pages.
  ASSERT_TRUE(purchase_.callback);
  // Sends a result through the registered callback to show that it is wired to the web pages from
  // construction on.
  purchase_.callback(app::IPurchaseController::RESULT_OK, app::PurchaseItem("zoravel_point_356pts", 370, 356));
  EXPECT_EQ(web_->purchaseResults, std::vector<std::string>{"OK"});

  stage_.resize(1080, 1920);  // a resize before the first launch starts nothing
  loop_.runPending();
  EXPECT_TRUE(sent().empty());
  platform_.launch({});
  loop_.runPending();
  EXPECT_TRUE(sent().empty()) << "the check waits for the first screen-size change";
  EXPECT_FALSE(stage_.autoOrients());
  EXPECT_EQ(stage_.aspectRatio(), rt::display::AspectRatio::Any);
  // A height different from the earlier 1920 makes this a real size change, the first one after
  // the launch.
  stage_.resize(1080, 2340);
  loop_.runPending();
  ASSERT_EQ(sent().size(), 1u);
  // Searching from position 0 tests for a prefix, because the number behind "?d=" is not fixed in
  // this fixture.
  EXPECT_EQ(sent()[0].request.url.rfind(std::string(kUpdateAddress) + "?d=", 0), 0u);
  EXPECT_EQ(app_->layout().orgMaxWidth(), 886) << "the start screen was laid out first";
  stage_.resize(1080, 1920);  // only the first change runs the check
  loop_.runPending();
  EXPECT_EQ(sent().size(), 1u);
}

// Readiness is checked between the two answers: the update document alone is not enough, and the
// first page waits for the URL set too. The type reported to the pages is the one from the update
// document.
TEST_F(WMainTest, StartApplicationTracksTheForegroundStartsAttributionWiresTheFooterAndOpensTheFirstPage) {
  makeApp();
  launchAndResize();
  answerLast(200, updateDocument(21, 1));
  EXPECT_FALSE(app_->isLaunchReady());
  EXPECT_EQ(web_->initialPageLoads, 0);
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_TRUE(app_->isLaunchReady());
  EXPECT_TRUE(app_->isForeground());
  // Exactly one flag is expected, so a start that reported the foreground twice would fail.
  EXPECT_EQ(push_.foregroundFlags, std::vector<bool>{true});
  EXPECT_TRUE(platform_.listensForForeground());
  ASSERT_EQ(attribution_.starts.size(), 1u);
  EXPECT_EQ(attribution_.starts[0].appToken, "app-token");
  EXPECT_EQ(web_->footerInits, 1);
  EXPECT_EQ(web_->initialPageLoads, 1);
  EXPECT_EQ(webHooks_.urlType(), "nira");
}

// The stamp service does not exist before start-up completes.
TEST_F(WMainTest, StartApplicationLoadsTheStampCatalogueOnceForTheRun) {
  makeApp();
  launchAndResize();
  EXPECT_EQ(app_->stamps(), nullptr);
  completeStartUp();
  ASSERT_NE(app_->stamps(), nullptr);
  // Counts the catalogue requests by their prefix, leaving out the number that follows "?d=".
  const auto catalogue = [this] {
    return std::count_if(sent().begin(), sent().end(), [](const auto& s) {
      return s.request.url.rfind("https://127.0.0.1:8443/pelm/fss/16605/asStampInfo?d=", 0) == 0;
    });
  };
  ASSERT_EQ(catalogue(), 1);
  // Calls the start directly, as a repeated start would; the service from the first one has to be
  // kept.
  app_->startApplication();
  EXPECT_EQ(catalogue(), 1) << "a second start keeps the service it has";
  // The catalogue is the latest request at this point, so this answer reaches it, and the domain
  // value becomes the stamp domain.
  answerLast(200, "domain=https://img.test/st/&category=01:A-12");
  EXPECT_EQ(app_->stamps()->getStampDomain(), "https://img.test/st/");
}

// Document version 22 against build 21 stops the chain after the first request, so neither the URL
// set nor the first page is loaded. Opening the market does not leave the update page.
TEST_F(WMainTest, ANewerBuildShowsTheUpdatePageWhoseButtonOpensTheMarketAndTheChainStops) {
  makeApp();
  launchAndResize();
  answerLast(200, updateDocument(22, 1));
  EXPECT_EQ(frameOf("menu_mc"), 2);
  tap("menu_mc.update_bt");
  EXPECT_EQ(platform_.opened(), std::vector<std::string>{"https://store.test/lumo"});
  EXPECT_EQ(frameOf("menu_mc"), 2) << "the update page stays";
  EXPECT_EQ(sent().size(), 1u);
  EXPECT_EQ(web_->initialPageLoads, 0);
}

// Describes where the check breaks; the status and body play no part when the URL set is the one
// that fails.
struct FailureCase {
  const char* name;
  int status;          // 0: the update document's transport fails
  const char* body;
  bool urlSetFails;    // the document loads, the URL-set download fails
};
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
class WMainFailedCheck : public WMainTest, public ::testing::WithParamInterface<FailureCase> {};

// Whatever breaks, the user sees the same page, and its button starts again from the update
// document.
TEST_P(WMainFailedCheck, ShowsTheRetryPageAndRetryRunsTheWholeCheckAgain) {
  const auto& c = GetParam();
  makeApp();
  launchAndResize();
  // This branch comes first because its status is also 0 and would otherwise be taken for a failed
  // update document.
  if (c.urlSetFails) {
    answerLast(200, updateDocument(21, 1));
    failLast();
  } else if (c.status == 0) {
    failLast();
  } else {
    answerLast(c.status, c.body);
  }
  EXPECT_EQ(frameOf("menu_mc"), 3);
  EXPECT_FALSE(app_->isLaunchReady());

  tap("menu_mc.retry_bt");
  EXPECT_EQ(frameOf("menu_mc"), 1) << "back to the loading page before the new check";
  // The tap has already sent the new update request, so the count includes it. That makes 2 when
  // the first document failed, or 3 when the URL set failed, and the next answer adds one more.
  const auto before = sent().size();
  ASSERT_GT(before, 0u);
  EXPECT_EQ(sent().back().request.url.rfind(kUpdateAddress, 0), 0u) << "the update document first";
  answerLast(200, updateDocument(21, 1));
  ASSERT_EQ(sent().size(), before + 1) << "the URL set, as nothing was cached";
  answerLast(200, startup_test::urlSetDocument());
  EXPECT_TRUE(app_->isLaunchReady());
  EXPECT_EQ(web_->initialPageLoads, 1);
  EXPECT_EQ(frameOf("menu_mc"), 1);
}

// The NotXml case arrives with status 200, so it fails in parsing and not in loading.
INSTANTIATE_TEST_SUITE_P(Table, WMainFailedCheck,
                         ::testing::Values(FailureCase{"Unreachable", 0, "", false},
                                           FailureCase{"ErrorStatus", 503, "busy", false},
                                           FailureCase{"NotXml", 200, "{}", false},
                                           FailureCase{"URLSetDownloadFails", 0, "", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a page already loaded, the failure is ignored and the start screen keeps its first frame.
TEST_F(WMainTest, AFailureAfterAPageHasLoadedLeavesTheStartScreenAlone) {
  makeApp();
  launchAndResize();
  web_->loaded = true;
  failLast();
  EXPECT_EQ(frameOf("menu_mc"), 1);
}

// Launch events that arrive before start-up is complete, and what must be left of them afterwards.
struct EarlyLaunchCase {
  const char* name;
  std::vector<std::string> first;   // the first launch event's arguments
  std::vector<std::vector<std::string>> later;  // later launch events before start-up completes
  std::vector<MemberEntry> entries;  // member room entries once started
  // How often the first page is loaded: 0 when a login takes its place, otherwise 1.
  int firstPages;
};
void PrintTo(const EarlyLaunchCase& c, std::ostream* os) { *os << c.name; }
class WMainEarlyLaunch : public WMainTest, public ::testing::WithParamInterface<EarlyLaunchCase> {};

// All launches are sent before the URL set is answered, so they have to be held back. One pending
// launch is kept, and it is acted on when start-up completes.
TEST_P(WMainEarlyLaunch, WaitsForStartUpAndOnlyTheLastOneActs) {
  const auto& c = GetParam();
  makeApp();
  launchAndResize(c.first);
  for (const auto& later : c.later) platform_.launch(later);
  loop_.runPending();
  EXPECT_TRUE(memberEntries_.empty()) << "nothing before start-up completes";
  completeStartUp();
  EXPECT_EQ(memberEntries_, c.entries);
  EXPECT_EQ(web_->initialPageLoads, c.firstPages);
  // The flag that tells the pages of a login by launch must agree with whether a room was entered.
  EXPECT_EQ(web_->loginWithDeepLink, !c.entries.empty());
}

// With launches for 11 and then 12, only {12, false} is entered. A push is a launch as well, so it
// replaces the pending login and the first page loads as usual. Empty arguments and an ordinary
// web address are not launches, so the entry for 11 survives them.
INSTANTIATE_TEST_SUITE_P(
    Table, WMainEarlyLaunch,
    ::testing::Values(
        EarlyLaunchCase{"NoLaunch", {}, {}, {}, 1},
        EarlyLaunchCase{"MemberLaunchString", {memberLaunch(12, true)}, {}, {{12, true}}, 0},
        EarlyLaunchCase{"PushLaunchLoadsTheFirstPageOnly", {"notification:{\"code\":\"12\"}"}, {}, {}, 1},
        EarlyLaunchCase{"TheLaterOfTwoWins", {memberLaunch(11)}, {{memberLaunch(12)}}, {{12, false}}, 0},
        EarlyLaunchCase{"ALaterPushReplacesALogin", {memberLaunch(11)}, {{"notification:{}"}}, {}, 1},
        EarlyLaunchCase{"ALaterLaunchWithoutALaunchKeepsThePendingOne", {memberLaunch(11)},
                        {{}, {"https://example.test/not-a-launch"}}, {{11, false}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A member is registered for pushes with kind "0"; the performer test expects "1".
TEST_F(WMainTest, ALaunchStringLoginSavesTheLoginAndRegistersForPushes) {
  makeApp();
  launchAndResize({memberLaunch(12, true)});
  completeStartUp();
  const auto saved = app_->savedLogin().loadAuthenticationData(true);
  EXPECT_EQ(saved->id(), "taro");
  EXPECT_EQ(saved->userType(), app::User::MEMBER);
  ASSERT_EQ(push_.registrations.size(), 1u);
  EXPECT_EQ(push_.registrations[0].kind, "0");
  EXPECT_TRUE(debugHas("[LOG]\tReceived Deep Link:\tLOGIN"));
  EXPECT_TRUE(debugHas("[LOG]\troom entry: performer 12 peeping true"));
  // The launch string carries a password, and no debug line may contain it.
  for (const auto& line : debug_) EXPECT_EQ(line.find("taro-demo-2001"), std::string::npos) << line;
}

// After start-up nothing is held back: the entry appears as soon as the loop has run, with no
// further answer needed.
TEST_F(WMainTest, AfterStartUpALaunchIsDispatchedAtOnceOnScreenOne) {
  makeApp();
  launchAndResize();
  completeStartUp();
  platform_.launch({memberLaunch(25)});
  loop_.runPending();
  EXPECT_EQ(memberEntries_, (std::vector<MemberEntry>{{25, false}}));
}

// Hands the parsed notification over directly. The one page load is that of the start-up, so the
// notification itself must not add another or enter a room.
TEST_F(WMainTest, ANotificationWhileRunningIsOnlyLogged) {
  makeApp();
  launchAndResize();
  completeStartUp();
  // Drops the lines from start-up, so that what is found below comes from this notification.
  debug_.clear();
  app_->receiveDeepLink({std::string(app::ParsedLaunch::PUSH), rt::text::Json{{"code", "12"}}});
  EXPECT_TRUE(debugHas("[LOG]\tReceived Deep Link:\tPUSH"));
  EXPECT_TRUE(debugHas("[LOG]\tdata\t{\"code\":\"12\"}"));
  EXPECT_EQ(web_->initialPageLoads, 1);
  EXPECT_TRUE(memberEntries_.empty());
  EXPECT_FALSE(web_->loginWithDeepLink);
}

// Runs with screens 2 and 3, the member chat and the performer screen.
class WMainChatScreen : public WMainTest, public ::testing::WithParamInterface<int> {};

// A launch during a chat must not disturb it: no room entry, no push registration and no trace in
// the log.
TEST_P(WMainChatScreen, DropsALaunchWithoutALogLine) {
  makeApp();
  launchAndResize();
  completeStartUp();
  app_->showScreen(GetParam());
  debug_.clear();
  platform_.launch({memberLaunch(25)});
  loop_.runPending();
  EXPECT_TRUE(memberEntries_.empty());
  EXPECT_TRUE(push_.registrations.empty());
  // The message is evaluated only when the expectation fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(debug_.empty()) << debug_.front();
}

INSTANTIATE_TEST_SUITE_P(Screens, WMainChatScreen, ::testing::Values(2, 3));

// The devices the user refuses and whether the performer's screen opens in spite of that.
struct PerformerCase {
  const char* name;
  std::set<rt::media::Device> refused;
  bool stays;  // her screen and stay start
};
void PrintTo(const PerformerCase& c, std::ostream* os) { *os << c.name; }
class WMainPerformerLogin : public WMainTest, public ::testing::WithParamInterface<PerformerCase> {};

// The permissions are asked one after the other, and a refusal ends the sequence. A refused camera
// gives one request, a refused microphone two, and both leave screen 1 showing.
TEST_P(WMainPerformerLogin, NeedsTheCameraThenTheMicrophoneBeforeHerScreen) {
  const auto& c = GetParam();
  permissions_.refused = c.refused;
  makeApp();
  launchAndResize();
  completeStartUp();
  // Shows the pages by hand first, so that hiding them for the performer's screen can be seen.
  web_->visible = true;
  platform_.launch({performerLaunch(101)});
  loop_.runPending();
  EXPECT_EQ(permissions_.requests, c.refused.count(rt::media::Device::Camera) ? 1 : 2) << "camera first, then microphone";
  // Saved and registered whatever the permissions say.
  EXPECT_EQ(app_->savedLogin().loadAuthenticationData(true)->userType(), app::User::PERFORMER);
  // Registration does not depend on the permissions, so a refused performer still gets pushes.
  ASSERT_EQ(push_.registrations.size(), 1u);
  EXPECT_EQ(push_.registrations[0].kind, "1");
  EXPECT_EQ(app_->currentScreen(), c.stays ? 3 : 1);
  EXPECT_EQ(web_->visible, !c.stays);
  EXPECT_EQ(platform_.keepAwakeCalls(), c.stays ? std::vector<bool>{true} : std::vector<bool>{});
  EXPECT_EQ(app_->layout().isOrient(), c.stays ? 1 : 0);
  EXPECT_EQ(performerStays_, c.stays ? std::vector<int>{101} : std::vector<int>{});
  EXPECT_EQ(dialogs_.alerts().size(), 0u) << "a refusal shows no message";
}

INSTANTIATE_TEST_SUITE_P(
    Table, WMainPerformerLogin,
    ::testing::Values(PerformerCase{"BothGranted", {}, true},
                      PerformerCase{"CameraRefused", {rt::media::Device::Camera}, false},
                      PerformerCase{"MicrophoneRefused", {rt::media::Device::Microphone}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A key pressed on a given screen and how many back calls each receiver must get.
struct KeyCase {
  const char* name;
  rt::display::Key key;
  int screen;
  bool webCanGoBack;
  int webBacks, memberBacks, performerBacks;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }
class WMainKeys : public WMainTest, public ::testing::WithParamInterface<KeyCase> {};

// Needs no launch or update check, as the keys are handled from construction on.
TEST_P(WMainKeys, AreAlwaysConsumed) {
  const auto& c = GetParam();
  makeApp();
  int unhandled = 0;
  // Counts back presses that nobody consumed; on a device such a press could leave the
  // application.
  stage_.onUnhandledBack = [&] { ++unhandled; };
  app_->showScreen(c.screen);
  web_->canGoBack = c.webCanGoBack;
  stage_.keyDown(c.key);
  loop_.runPending();
  EXPECT_EQ(unhandled, 0);
  EXPECT_EQ(web_->backKeys, c.webBacks);
  EXPECT_EQ(memberBackKeys_, c.memberBacks);
  EXPECT_EQ(performerBackKeys_, c.performerBacks);
}

// The web pages are told about each back press, with or without history. On screens 2 and 3 the
// handler of that chat is called in addition, and just the one belonging to the screen. The menu
// key reaches none of them.
INSTANTIATE_TEST_SUITE_P(
    Table, WMainKeys,
    ::testing::Values(KeyCase{"BackGoesBackAPage", rt::display::Key::Back, 1, true, 1, 0, 0},
                      KeyCase{"BackWithoutHistoryDoesNothing", rt::display::Key::Back, 1, false, 1, 0, 0},
                      KeyCase{"BackOnTheMemberChat", rt::display::Key::Back, 2, false, 1, 1, 0},
                      KeyCase{"BackOnThePerformerScreen", rt::display::Key::Back, 3, false, 1, 0, 1},
                      KeyCase{"MenuIsSuppressed", rt::display::Key::Menu, 1, true, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The delay applies in one direction: leaving takes effect at once, returning after 500 ms.
TEST_F(WMainTest, ComingBackSetsTheForegroundFlag500MsLaterGoingAwayAtOnce) {
  makeApp();
  launchAndResize();
  completeStartUp();
  // Removes the flag that start-up set, so the lists below hold only the changes made here.
  push_.foregroundFlags.clear();
  platform_.setInFront(false);
  loop_.runPending();
  EXPECT_FALSE(app_->isForeground());
  EXPECT_EQ(push_.foregroundFlags, std::vector<bool>{false});
  EXPECT_EQ(web_->diaWebCloses, 1);

  platform_.setInFront(true);
  // Stopping at 499 and then adding 1 pins the limit to the exact millisecond.
  loop_.advance(499);
  EXPECT_FALSE(app_->isForeground());
  loop_.advance(1);
  EXPECT_TRUE(app_->isForeground());
  EXPECT_EQ(push_.foregroundFlags, (std::vector<bool>{false, true}));

  // Away again while the return still counts down: the flag stays down.
  platform_.setInFront(false);
  loop_.runPending();
  platform_.setInFront(true);
  loop_.advance(200);
  platform_.setInFront(false);
  // Runs well past the point where the interrupted return would have taken effect, 500 ms after it
  // began and 300 ms into this step. The flag must still be down, so leaving has to cancel the
  // pending return.
  loop_.advance(1000);
  EXPECT_FALSE(app_->isForeground());
  EXPECT_EQ(push_.foregroundFlags.back(), false);
}

// Result 0 selects the second frame of the title and hides the point link. The exit button must
// bring the pages back exactly once.
TEST_F(WMainTest, TheLogoutResultPageShowsAndItsExitButtonReturnsToThePages) {
  makeApp();
  launchAndResize();
  completeStartUp();
  app_->buttons().setLogoutFrame(0);
  EXPECT_EQ(frameOf("menu_mc.title_mc"), 2);
  EXPECT_EQ(main_->find("menu_mc.title_mc")->alpha(), 1);
  EXPECT_FALSE(main_->find("menu_mc.title_mc.point_link")->visible());
  tap("menu_mc.title_mc.exit_bt");
  EXPECT_EQ(web_->viewWebs, 1);
}

}  // namespace
