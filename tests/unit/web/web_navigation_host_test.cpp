// The navigation host over fake web views: the signal rules as a page raises them, the first
// page, the footer, the back key, the return from a chat, the purchase result and the
// diamond page.

#include "app/web/web_navigation_host.h"

#include "app/resource/user.h"
#include "tests/unit/web/web_host_fixture.h"

namespace {

using app::User;
using web_test::WebHostTest;

// Starts each test as the saved member taro on an ordinary page, so that a cancelled navigation
// can be recognised by the address staying the same.
class NavigationRules : public WebHostTest {
 protected:
  void SetUp() override {
    WebHostTest::SetUp();
    seedURLSet();
    saveLogin(User::MEMBER, "taro", "taro-pw");
    makeHost();
    openPage("https://web.test/account/rooms.html");
  }
  // A navigation the page starts; true when it went ahead.
  bool navigate(const std::string& address) {
    // The host decides at once whether the page may go on. What it does in addition, such as
    // opening the top page after a logout, is queued and needs the loop.
    const bool went = view().pageNavigates(address);
    loop_.runPending();
    return went;
  }
};

// The address supplies only the performer's code and the peeping flag. The id comes from the saved
// login.
TEST_F(NavigationRules, AMemberChatLoginSignalStartsAPeepingLoginAndKeepsThePage) {
  EXPECT_FALSE(navigate("https://web.test/notify/chat_login_member?code=25&p=true"));
  ASSERT_EQ(chatLogins_.size(), 1u);
  EXPECT_EQ(chatLogins_[0].performerCode(), 25);
  EXPECT_TRUE(chatLogins_[0].peepLogin());
  EXPECT_TRUE(chatLogins_[0].isMember());
  EXPECT_EQ(chatLogins_[0].authData()->id(), "taro");
  // The signal address is a message to the app and not a page, so the navigation is cancelled and
  // the old page stays.
  EXPECT_EQ(view().url(), "https://web.test/account/rooms.html");
}

// The address carries p=true, but on this rule the flag is ignored. With the mode part missing,
// the same path is an ordinary page and loads.
TEST_F(NavigationRules, TheNiraPerformerLoginNeedsBothPartsAndNeverPeeps) {
  EXPECT_FALSE(navigate("https://web.test/performer/chat_login?code=101&mode=start&p=true"));
  ASSERT_EQ(chatLogins_.size(), 1u);
  EXPECT_EQ(chatLogins_[0].performerCode(), 101);
  EXPECT_FALSE(chatLogins_[0].peepLogin());
  EXPECT_TRUE(navigate("https://web.test/performer/chat_login?code=101"));
  EXPECT_EQ(chatLogins_.size(), 1u);
}

// The two query values go to the store as product and member code. The page itself stays where it
// is.
TEST_F(NavigationRules, ABuyPointSignalStartsTheStorePurchaseAndStopsFollowingOrientation) {
  EXPECT_FALSE(navigate("https://web.test/notify/buy_point?id=zoravel_point_356pts&code=2001"));
  ASSERT_EQ(purchase_.purchases.size(), 1u);
  EXPECT_EQ(purchase_.purchases[0], (std::pair<std::string, std::int64_t>{"zoravel_point_356pts", 2001}));
  EXPECT_EQ(orientationStops_, 1);
}

// Unlike the other signals a login must go ahead, since the server still has to handle it. The app
// only reads the credentials on the way.
TEST_F(NavigationRules, AMemberLoginIsSavedRegisteredForPushesAndARegistrationReportedOnce) {
  EXPECT_TRUE(navigate("https://web.test/account/login.do?id=jiro&pass=j%26pw&registered=1"));
  const auto saved = savedLogin_.loadAuthenticationData(true);
  EXPECT_EQ(saved->userType(), User::MEMBER);
  EXPECT_EQ(saved->id(), "jiro");
  // The value is decoded before it is saved, so "j%26pw" becomes "j&pw". An escaped password would
  // be escaped a second time in the automatic login address.
  EXPECT_EQ(saved->pass(), "j&pw");
  ASSERT_EQ(push_.registrations.size(), 1u);
  EXPECT_EQ(push_.registrations[0], (std::array<std::string, 3>{"jiro", "j&pw", "0"}));
  // The event follows from the registered=1 marker in the address. The second login has no marker
  // and adds none.
  ASSERT_EQ(sdk_.events.size(), 1u);
  EXPECT_EQ(sdk_.events[0].token, "regtok");
  EXPECT_EQ(sdk_.events[0].callbackParameters, (rt::attribution::Parameters{{"mem_id", "jiro"}}));
  EXPECT_FALSE(sdk_.events[0].revenue);
  EXPECT_TRUE(navigate("https://web.test/account/login.do?id=jiro&pass=x"));
  EXPECT_EQ(sdk_.events.size(), 1u);
}

// The third field of a registration is the kind: "1" for a performer, where a member has "0".
TEST_F(NavigationRules, APerformerLoginIsSavedAndRegisteredAsKindOne) {
  EXPECT_TRUE(navigate("https://web.test/performer/login.do?id=hana&pass=h-pw"));
  const auto saved = savedLogin_.loadAuthenticationData(true);
  EXPECT_EQ(saved->userType(), User::PERFORMER);
  EXPECT_EQ(saved->id(), "hana");
  ASSERT_EQ(push_.registrations.size(), 1u);
  EXPECT_EQ(push_.registrations[0][2], "1");
}

// The logout page itself is never loaded. The login is forgotten on the device, the screen may
// sleep again, and the view goes to the top page instead.
TEST_F(NavigationRules, AMemberLogoutForgetsTheLoginLetsTheDeviceSleepAndOpensTheTopPage) {
  EXPECT_FALSE(navigate("https://web.test/account/logout.html"));
  EXPECT_TRUE(savedLogin_.loadAuthenticationData(true)->isGuest());
  EXPECT_EQ(awake_, (std::vector<bool>{false}));
  EXPECT_EQ(view().url(), "https://web.test/?webview=android");
}

// On tavi the logout counts as a signal and the page is cancelled. On nira the page must load
// first, so the login is still there after the navigation and gone only after complete().
TEST_F(NavigationRules, APerformerLogoutIsActedOnBeforeLoadingOnTaviAndAfterItOnNira) {
  urlType_ = "tavi";
  saveLogin(User::PERFORMER, "hana", "h-pw");
  EXPECT_FALSE(navigate("https://web.test/performer/logout.html"));
  EXPECT_TRUE(savedLogin_.loadAuthenticationData(true)->isGuest());
  EXPECT_EQ(view().url(), "https://web.test/?webview=android");

  urlType_ = "nira";
  saveLogin(User::PERFORMER, "hana", "h-pw");
  EXPECT_TRUE(navigate("https://web.test/performer/logout.html"));
  EXPECT_FALSE(savedLogin_.loadAuthenticationData(true)->isGuest());
  view().complete();
  EXPECT_TRUE(savedLogin_.loadAuthenticationData(true)->isGuest());
}

// The addresses contain the right fragments on the wrong origin, so they load as ordinary pages
// and have no effect. The third host is really evil.test, with web.test as the user name.
TEST_F(NavigationRules, SignalsOnAnotherHostOrOverPlainHttpStartNothing) {
  for (const std::string host : {"https://evil.test", "http://web.test", "https://web.test@evil.test"}) {
    SCOPED_TRACE(host);
    EXPECT_TRUE(navigate(host + "/notify/chat_login_member?code=25&p=true"));
    EXPECT_TRUE(navigate(host + "/account/login.do?id=mallory&pass=x"));
    EXPECT_TRUE(navigate(host + "/account/logout.html"));
    EXPECT_TRUE(navigate(host + "/notify/buy_point?id=x&code=1"));
  }
  EXPECT_TRUE(chatLogins_.empty());
  EXPECT_TRUE(purchase_.purchases.empty());
  EXPECT_TRUE(push_.registrations.empty());
  EXPECT_EQ(savedLogin_.loadAuthenticationData(true)->id(), "taro");
  // Their own page may still complete: a foreign performer logout page forgets nobody.
  navigate("https://evil.test/performer/logout.html");
  // On nira a performer logout is handled when the page completes, so the origin has to be checked
  // there as well as before loading.
  view().complete();
  EXPECT_FALSE(savedLogin_.loadAuthenticationData(true)->isGuest());
}

// Covers a login that loads and a signal whose query cannot be decoded, as the second takes the
// path that logs the address of the error.
TEST_F(NavigationRules, NoLogLineShowsAPassword) {
  navigate("https://web.test/account/login.do?id=jiro&pass=secret-99");
  view().complete();
  navigate("https://web.test/notify/chat_login_member?pass=secret-99&broken");
  // The address is still logged with its id, so a line can be followed, and only the password
  // value is replaced.
  EXPECT_TRUE(debugHas("changing: https://web.test/account/login.do?id=jiro&pass=***"));
  EXPECT_TRUE(debugHas("changed: "));
  EXPECT_TRUE(debugHas("onWebComlete: "));
  for (const auto& line : debug_) EXPECT_EQ(line.find("secret-99"), std::string::npos) << line;
}

// Without its key the member chat signal is not recognised, so its address is treated as a page
// and loads.
TEST_F(WebHostTest, AMissingURLSetKeyNeverMatches) {
  seedURLSet({"notify_chatLoginMem"});
  makeHost();
  EXPECT_TRUE(view().pageNavigates("https://web.test/notify/chat_login_member?code=25"));
  EXPECT_TRUE(chatLogins_.empty());
}

// The outcome of the navigation does not depend on the services: a buy signal is still cancelled
// and a login still loads and is saved. Orientation goes on being followed, because no purchase
// was started.
TEST_F(WebHostTest, WithoutPurchaseOrPushServicesTheSignalsStillCancelOrLoad) {
  seedURLSet();
  makeHost(false, false);
  EXPECT_FALSE(view().pageNavigates("https://web.test/notify/buy_point?id=x&code=1"));
  EXPECT_EQ(orientationStops_, 0);
  EXPECT_TRUE(view().pageNavigates("https://web.test/account/login.do?id=a&pass=b"));
  EXPECT_EQ(savedLogin_.loadAuthenticationData(true)->id(), "a");
}

// The role picks the automatic login page, and the id and password become its query. The guest
// case leaves the store untouched.
struct FirstPageCase {
  const char* name;
  int role;  // -1: nobody saved
  const char* id;
  const char* pass;
  const char* expected;
};
void PrintTo(const FirstPageCase& c, std::ostream* os) { *os << c.name; }
class FirstPage : public WebHostTest, public ::testing::WithParamInterface<FirstPageCase> {};

// The load is queued, so the address can be read only after the loop has run.
TEST_P(FirstPage, LogsTheSavedLoginInOrOpensTheTopPage) {
  seedURLSet();
  if (GetParam().role >= 0) saveLogin(GetParam().role, GetParam().id, GetParam().pass);
  makeHost();
  host_->loadInitialPage();
  loop_.runPending();
  EXPECT_EQ(view().url(), GetParam().expected);
}

// The passwords hold characters that would otherwise end or split the query: "a&b#c+d" must arrive
// as "a%26b%23c%2Bd".
INSTANTIATE_TEST_SUITE_P(
    Table, FirstPage,
    ::testing::Values(FirstPageCase{"guest", -1, "", "", "https://web.test/?webview=android"},
                      FirstPageCase{"member", User::MEMBER, "taro", "a&b#c+d",
                                    "https://web.test/account/auto_login.html?webview=android&id=taro&pass=a%26b%23c%2Bd"},
                      FirstPageCase{"performer", User::PERFORMER, "hana", "h pw",
                                    "https://web.test/performer/auto_login.html?webview=android&id=hana&pass=h%20pw"}));

// The address from the URL set is checked before credentials are added to it. With plain http the
// login is skipped and the top page opens, though a member is saved.
TEST_F(WebHostTest, ThePasswordIsNeverSentToAnAutomaticLoginPageOffTheServicesHttpsSites) {
  seedURLSet();
  auto store = std::move(stores_.open(app::StoreNames::urlCache(app::PelmResources::OWNER_CODE)).value());
  // Overwrites one value in the cache that was just seeded, leaving the other keys valid.
  store.setText("call_LoginAuthMem", "http://web.test/account/auto_login.html");
  ASSERT_TRUE(store.close());
  // The manager has already read the cache, so it is reset and configured again to pick up the
  // changed address.
  app::URLManager::resetForTest();
  app::URLManager::configure(stores_, web_test::kWebHost);
  app::URLManager::getInstance();
  saveLogin(User::MEMBER, "taro", "taro-pw");
  makeHost();
  host_->loadInitialPage();
  loop_.runPending();
  EXPECT_EQ(view().url(), "https://web.test/?webview=android");
}

class Footer : public WebHostTest {
 protected:
  void SetUp() override {
    WebHostTest::SetUp();
    seedURLSet();
    saveLogin(User::MEMBER, "taro", "taro-pw");
    makeHost();
    // The second call must change nothing. If it connected the buttons again, one tap would act
    // twice and the count of reloads below would be wrong.
    host_->initFooter();
    host_->initFooter();
  }
  // The dotted name walks from the root into the footer bar. The result is not checked, so the
  // name must exist in the design.
  rt::display::Element& button(const char* name) { return *root_->find(std::string("ctr_mc.") + name); }
  void tap(const char* name) {
    auto& b = button(name);
    // Pointer events use stage coordinates, so the button's own bounds are mapped through its
    // transform first. This keeps the tap on the button when the bar is moved or scaled.
    const auto box = b.stageTransform().mapRect(b.localBounds());
    const rt::display::Point centre{box.x + box.width / 2, box.y + box.height / 2};
    stage_.pointerDown(centre);
    stage_.pointerUp(centre);
    loop_.runPending();
  }
};

// Frame 3 is the inactive look of a button and frame 1 the active one, chosen by whether the view
// has a page to go to in that direction.
TEST_F(Footer, ShowsUnderTheWebViewWithFramesByHistoryAndStretchesAcrossTheStage) {
  openPage("https://web.test/");
  auto& bar = *root_->find("ctr_mc");
  EXPECT_TRUE(bar.visible());
  // The web view ends where the bar begins, so the bar never covers part of a page.
  EXPECT_EQ(view().viewport(), (rt::display::Rect{0, 0, 1080, 1920 - bar.height()}));
  EXPECT_EQ(bar.y() + bar.height(), 1920);
  EXPECT_EQ(button("prev_bt").currentFrame(), 3);
  EXPECT_EQ(button("forw_bt").currentFrame(), 3);
  openPage("https://web.test/account/rooms.html");
  EXPECT_EQ(button("prev_bt").currentFrame(), 1);
  tap("prev_bt");
  // The button frames are brought up to date when the page completes, not by the tap itself.
  view().complete();
  EXPECT_EQ(view().url(), "https://web.test/");
  EXPECT_EQ(button("prev_bt").currentFrame(), 3);
  EXPECT_EQ(button("forw_bt").currentFrame(), 1);
  tap("forw_bt");
  EXPECT_EQ(view().url(), "https://web.test/account/rooms.html");
  tap("updt_bt");
  EXPECT_EQ(view().reloads, 1);

  // At 2048 / 1920 the root is 1152 wide, which leaves 384 of the 1536 free. Half of that, 192, is
  // the offset set below.
  stage_.resize(1536, 2048);  // a wider screen: the root is fitted by the application object
  root_->setScaleX(2048.0 / 1920);
  root_->setScaleY(2048.0 / 1920);
  root_->setX(192);
  loop_.runPending();
  // Lays out the view and the bar again for the new size. The bar's background must reach both
  // edges of the stage although the root starts at 192.
  host_->updateWebView();
  auto& back = *root_->find("ctr_mc.back_mc");
  const auto covered = back.stageTransform().mapRect(back.localBounds());
  EXPECT_NEAR(covered.x, 0, 1e-6);
  EXPECT_NEAR(covered.width, 1536, 1e-6);
  EXPECT_NEAR(bar.stageTransform().mapRect(bar.localBounds()).bottom(), 2048, 1e-6);
}

// The performer list counts as a top page for the footer: the button looks active because there is
// history, yet a tap is ignored. The back key looks at the history alone and does go back.
TEST_F(Footer, BackDoesNothingOnTheTopPagesButTheBackKeyStillGoesBack) {
  openPage("https://web.test/account/rooms.html");
  openPage("https://web.test/account/performer/");
  ASSERT_EQ(button("prev_bt").currentFrame(), 1);
  tap("prev_bt");
  EXPECT_EQ(view().url(), "https://web.test/account/performer/");
  EXPECT_TRUE(host_->handleBackKey());
  EXPECT_EQ(view().url(), "https://web.test/account/rooms.html");
}

// The frame is checked while the pointer is down, since an inactive button must not even show as
// pressed.
TEST_F(Footer, AnInactiveButtonTakesNoPressAndDoesNothing) {
  openPage("https://web.test/account/rooms.html");
  ASSERT_EQ(button("forw_bt").currentFrame(), 3);
  auto& b = button("forw_bt");
  const auto box = b.stageTransform().mapRect(b.localBounds());
  stage_.pointerDown({box.x + 10, box.y + 10});
  loop_.runPending();
  EXPECT_EQ(b.currentFrame(), 3);
  stage_.pointerUp({box.x + 10, box.y + 10});
  loop_.runPending();
  EXPECT_EQ(view().url(), "https://web.test/account/rooms.html");
}

// With nobody logged in there is no footer, so the view takes the full height.
TEST_F(WebHostTest, AGuestGetsTheWholeStageAndTheBackKeyWorksOnlyWithHistoryWhileShown) {
  seedURLSet();
  makeHost();
  // A false result tells the caller that the key was not used. That holds with no page, with only
  // one page and while the view is hidden.
  EXPECT_FALSE(host_->handleBackKey());
  openPage("https://web.test/");
  EXPECT_EQ(view().viewport(), (rt::display::Rect{0, 0, 1080, 1920}));
  EXPECT_FALSE(root_->find("ctr_mc")->visible());
  EXPECT_FALSE(host_->handleBackKey());
  openPage("https://web.test/account/rooms.html");
  host_->setWebViewVisible(false);
  EXPECT_FALSE(host_->handleBackKey());
  host_->setWebViewVisible(true);
  EXPECT_TRUE(host_->handleBackKey());
}

// The load still counts as done, so the host knows that a page is ready, but the view stays parked
// far to the right of the 1080 wide stage.
TEST_F(WebHostTest, PagesLoadingBehindAChatLeaveTheWebViewHidden) {
  seedURLSet();
  makeHost();
  EXPECT_FALSE(host_->webViewHasLoaded());
  screen_ = 2;
  openPage("https://web.test/");
  EXPECT_TRUE(host_->webViewHasLoaded());
  EXPECT_FALSE(host_->webViewVisible());
  EXPECT_GE(view().viewport().x, 4096);
}

// A login from a launch string may differ from the page left behind, so leaving the chat loads the
// automatic login again. The flag is used up by this, and the next return simply shows the current
// page.
TEST_F(WebHostTest, LeavingAChatFromALaunchStringReloadsTheAutomaticLogin) {
  seedURLSet();
  saveLogin(User::MEMBER, "taro", "taro-pw");
  makeHost();
  openPage("https://web.test/account/rooms.html");
  host_->setWebViewVisible(false);
  root_->find("menu_mc.title_mc")->setAlpha(1);
  host_->setLoginWithDeepLink(true);
  host_->viewWeb();
  EXPECT_FALSE(host_->loginWithDeepLink());
  EXPECT_EQ(performerDrops_, 1);
  EXPECT_EQ(root_->find("menu_mc.title_mc")->alpha(), 0);
  // Kept hidden until the new page completes, so the old page does not appear in between.
  EXPECT_FALSE(host_->webViewVisible());  // shown once the page has loaded
  loop_.runPending();
  EXPECT_EQ(view().url(), "https://web.test/account/auto_login.html?webview=android&id=taro&pass=taro-pw");
  view().complete();
  EXPECT_TRUE(host_->webViewVisible());

  host_->setWebViewVisible(false);
  host_->viewWeb();  // without the flag: the old page again
  EXPECT_TRUE(host_->webViewVisible());
  loop_.runPending();
  EXPECT_EQ(view().url(), "https://web.test/account/auto_login.html?webview=android&id=taro&pass=taro-pw");
}

// The screen decides where a success is shown: on the web pages the page reloads, in a chat a
// system line names the points.
TEST_F(WebHostTest, APurchaseResultReportsRevenueRefreshesThePageOrWritesTheChatLineAndAlwaysUnlocks) {
  seedURLSet();
  makeHost();
  const app::PurchaseItem item("zoravel_point_712pts", 1000, 712);
  host_->getPurchase("OK", item);
  EXPECT_EQ(view().reloads, 1);
  EXPECT_TRUE(systemLines_.empty());
  ASSERT_EQ(sdk_.events.size(), 1u);
  EXPECT_EQ(sdk_.events[0].token, "paytok");
  ASSERT_TRUE(sdk_.events[0].revenue);
  EXPECT_EQ(sdk_.events[0].revenue->amount, 1000);
  EXPECT_EQ(sdk_.events[0].revenue->currency, "JPY");

  // In the chat the page behind is left alone, so the number of reloads stays at one while the
  // revenue is reported again.
  screen_ = 2;
  host_->getPurchase("OK", item);
  EXPECT_EQ(view().reloads, 1);
  EXPECT_EQ(systemLines_, (std::vector<std::pair<std::string, std::string>>{{"712ポイント購入しました。", "#dd4444"}}));

  // A failed purchase sends no revenue and writes no line, but it must release the lock like the
  // two before it, which makes three. Otherwise no further purchase could start.
  host_->getPurchase("ERROR", item);
  EXPECT_EQ(sdk_.events.size(), 2u);
  EXPECT_EQ(systemLines_.size(), 1u);
  EXPECT_EQ(purchase_.unlocks, 3);

  host_->purchase("zoravel_point_356pts");
  EXPECT_EQ(purchase_.purchases.back(), (std::pair<std::string, std::int64_t>{"zoravel_point_356pts", 2001}));
}

// The diamond page opens in a second web view, by way of a login page that forwards to it.
TEST_F(WebHostTest, TheDiamondPageLogsInWithEncodedCredentialsShowsOnLoadAndClosesItself) {
  seedURLSet();
  saveLogin(User::MEMBER, "ta&ro", "p#w=1");
  makeHost();
  host_->viewDiaWeb();
  auto* dia = webViews_.view(1);
  ASSERT_NE(dia, nullptr);
  loop_.runPending();
  // The target address is itself a query value, so its own colon, question mark and equals sign
  // are escaped and cannot mix with the outer query. The 101 at the end comes from the
  // performerCode hook.
  EXPECT_EQ(dia->url(),
            "https://web.test/account/login_member.html?id=ta%26ro&pass=p%23w%3D1&url=https%3A//web.test/performer/"
            "profile/apply_diamondtest0822.html%3FperformerCode%3D101");
  EXPECT_GE(dia->viewport().x, 1080);  // nothing shows before a page is there
  dia->complete();
  EXPECT_EQ(dia->viewport(), (rt::display::Rect{0, 120, 1080, 984}));

  // The marker in the address asks the app to close the view, so the navigation is cancelled and
  // no second page enters the history.
  EXPECT_FALSE(dia->pageNavigates("https://web.test/performer/profile/x.html?close_dia=1"));
  // The view is disposed of at once but released only on a later turn of the loop, so it still
  // exists while its own navigation call is returning.
  EXPECT_TRUE(dia->disposed);
  EXPECT_EQ(dia->history().size(), 1u);
  loop_.runPending();
  EXPECT_EQ(webViews_.view(1), nullptr);  // released

  host_->viewDiaWeb();  // a new one after it closed itself
  // A new view gets the next number, because the place of the released one is not used again.
  ASSERT_NE(webViews_.view(2), nullptr);
  host_->closeDiaWeb();
  loop_.runPending();
  EXPECT_EQ(webViews_.view(2), nullptr);
  // The raw password must not show up in a log line, although it was part of the address that was
  // loaded.
  for (const auto& line : debug_) EXPECT_EQ(line.find("p#w=1"), std::string::npos) << line;
}

// The zero timeout puts the script behind whatever the page is running at the moment, so the call
// does not cut into the page's own code.
TEST_F(WebHostTest, ScriptsRunOnThePagesNextTurn) {
  seedURLSet();
  makeHost();
  host_->execScriptOnWebView("go(1)");
  EXPECT_EQ(view().scripts, (std::vector<std::string>{" setTimeout( function(){ go(1) }, 0 );"}));
}

// Both failures come back as an error value and no host is made. Purchase, push and the hooks are
// left out, as creation has to fail without needing them.
TEST_F(WebHostTest, ACreateFailsWithoutAWebViewOrWithoutTheFooterInTheDesign) {
  webViews_.isSupported = false;
  app::WebNavigationDeps deps{loop_, stage_, *root_, webViews_, savedLogin_, settings_, nullptr, nullptr, decoder_, encoder_};
  auto made = app::WebNavigationHost::create(deps, {});
  ASSERT_FALSE(made);
  EXPECT_EQ(made.error().message, "you cannot use nativeWebView component.");

  webViews_.isSupported = true;
  // An element with no children has no footer bar to find, and the error must name the missing
  // element so that the design can be corrected.
  auto bare = rt::display::Element::create("main_mc");
  app::WebNavigationDeps bareDeps{loop_, stage_, *bare, webViews_, savedLogin_, settings_, nullptr, nullptr, decoder_, encoder_};
  auto noFooter = app::WebNavigationHost::create(bareDeps, {});
  ASSERT_FALSE(noFooter);
  EXPECT_NE(noFooter.error().message.find("ctr_mc"), std::string::npos);
}

}  // namespace
