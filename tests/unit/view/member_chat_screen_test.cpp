// The member's chat screen as the stay's view, on the shipped design: what the stay tells it
// reaches view_mc and the comment list, and what the member does reaches the stay.

#include "app/view/male/member_chat_screen.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_screen_fixture.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_rich_text_layouter.h"
#include "tests/support/fake_stamp_picture_loader.h"
#include "tests/support/temp_folder.h"

namespace {

using rt::display::Key;

// Records what the screen asks of the stay as "speak:text", "typing:1", ...
struct RecordingIntents final : app::MemberRoomIntents {
  std::vector<std::string> calls;
  // Answers true for every line, so the screen takes it as accepted and empties the input field.
  bool record(std::string what, std::string_view text) {
    calls.push_back(what + ":" + std::string(text));
    return true;
  }
  bool speak(std::string_view text) override { return record("speak", text); }
  bool whisperSpeak(std::string_view text) override { return record("whisper", text); }
  bool quickPeepSpeak(std::string_view text) override { return record("request", text); }
  void quickSpeak(std::string_view phrase) override { record("phrase", phrase); }
  void sendStamp(std::string_view id) override { record("stamp", id); }
  void sendInputStatus(bool typing) override { calls.push_back(typing ? "typing:1" : "typing:0"); }
  void blockHandle(std::string_view handle) override { record("block", handle); }
  void stopView() override { calls.push_back("stop"); }
  void askTwoShot(bool) override { calls.push_back("ask2shot"); }
  void cancelTwoShot() override { calls.push_back("cancel2shot"); }
  void endTwoShot() override { calls.push_back("end2shot"); }
  void changeChatStatus() override { calls.push_back("party"); }
  void setCameraOn(bool on) override { calls.push_back(on ? "camera:1" : "camera:0"); }
  void setMicOn(bool on) override { calls.push_back(on ? "mic:1" : "mic:0"); }
  void setMicVolume(int level) override { calls.push_back("micVolume:" + std::to_string(level)); }
  void setVolume(int level) override { calls.push_back("volume:" + std::to_string(level)); }
  // Leaves no entry in calls, so the screen may ask for the devices as often as it likes without
  // disturbing the exact comparisons.
  app::OwnDevices ownDevices() const override { return {}; }
  void turnOwnCamera(bool portrait) override { calls.push_back(portrait ? "turn:portrait" : "turn:landscape"); }
};

// A picture source without an image that drops the listener it is given. The tests compare which
// source the video element holds, so no frame is ever needed.
struct StillPicture final : rt::display::FrameSource {
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return nullptr; }
  void setFrameListener(std::function<void()>) override {}
};

// Puts the whole chat screen together from real layout, buttons, stamp service and panels, with
// fakes for text layout, pictures and the network. Tests push news in through the screen's calls,
// such as chatLogChanged or twoShotChanged, and read the elements; in the other direction they tap
// and read intents.calls. SetUp builds the parts in the order they depend on one another, and
// enter must be called before the room is used. The stamp catalogue stays unanswered until a test
// answers the first HTTP request.
struct MemberChatScreenTest : ChatScreenFixture {
  testing_support::FakeRichTextLayouter layouter;
  testing_support::FakeStampPictureLoader stamps{loop};
  RecordingIntents intents;
  std::unique_ptr<app::ScreenLayout> layout;
  std::unique_ptr<app::MaleButtonController> buttons;
  std::unique_ptr<app::MemberChatScreen> screen;
  std::vector<std::string> opened;
  testing_support::TempFolder folder;
  rt::store::StoreFolder stores{folder.path()};
  testing_support::FakeHttpClient http{loop};
  // The app's stamp service; its catalogue request waits for the test's answer.
  std::unique_ptr<app::StampService> stampService;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    // Inside SetUp this name hides the fixture's temporary folder, which holds the stores; this
    // one is the design folder.
    rt::display::DesignDirectory folder(std::string(std::getenv("LUMO_SOURCE_DIR")) + "/design");
    rt::display::DesignLoader loader(folder);
    auto list = loader.load("comment_list.json", app::MemberChatScreen::commentListNeeds());
    ASSERT_TRUE(list) << list.error().describe();
    layout = std::make_unique<app::ScreenLayout>(stage, *main);
    layout->resizeTop();
    buttons = std::make_unique<app::MaleButtonController>(*main, app::StartScreenActions{});
    // The catalogue request is out by the end of SetUp, so a test can answer it before or after
    // entering the room. A sent stamp travels through this service and comes back as a "stamp:"
    // entry in intents.
    stampService = std::make_unique<app::StampService>(
        http, "https://gw.test/pelm/gateway",
        app::StampServiceOutcomes{.domainReady = {}, .sendStamp = [this](std::string_view name) { intents.sendStamp(name); }},
        [] { return 0.5; });
    screen = std::make_unique<app::MemberChatScreen>(
        app::MemberChatScreenServices{.loop = loop,
                                      .stage = stage,
                                      .root = *main,
                                      .layout = *layout,
                                      .buttons = *buttons,
                                      .richText = layouter,
                                      .stampPictures = stamps,
                                      .commentList = *list,
                                      .openLink = [this](const std::string& a) { opened.push_back(a); },
                                      .stores = stores,
                                      .stamps = [this] { return stampService.get(); },
                                      .makeCategoryButton =
                                          [] {
                                            // Loads the design anew on every call, so each
                                            // category button is an element of its own; one shared
                                            // element could not stand in several places.
                                            rt::display::DesignDirectory designs(std::string(std::getenv("LUMO_SOURCE_DIR")) + "/design");
                                            return *rt::display::DesignLoader(designs).load(
                                                "stamp_category.json", app::StampAction::categoryButtonNeeds());
                                          },
                                      .closeDiaWeb = {},
                                      .viewDiaWeb = {},
                                      .storeItems = {},
                                      .purchase = {}},
        intents);
  }
  void TearDown() override {
    // TearDown also runs when SetUp stopped at a failed assertion, and layout is then still null.
    if (layout) layout->followOrientation(false);
    // The screen goes first by hand. It was given the stamp service, HTTP client and stores, which
    // are declared after it and would otherwise be destroyed before it.
    screen.reset();
  }
  std::string text(const std::string& path) { return main->find<rt::display::TextField>("view_mc." + path)->text(); }
  // Starts a stay with a fixed room and works off what that queued. With peeping set, the member
  // gets the peeping footer instead of the normal one.
  void enter(bool peeping = false) {
    screen->showChatScreen({.performerName = "さくら",
                            .loginCode = "No.7",
                            .widePicture = true,
                            .peeping = peeping,
                            .points = 1234567,
                            .freeMinutes = 5});
    loop.runPending();
  }
};

TEST_F(MemberChatScreenTest, EntryShowsTheRoomAndTheMembersLineAndTypingReachTheStay) {
  enter();
  EXPECT_EQ(text("performerName_txt"), "さくら");
  EXPECT_EQ(text("movie_mc.logo_mc.code_txt"), "No.7");
  EXPECT_EQ(text("point_mc.pointLabel"), "1,234,567");
  EXPECT_TRUE(layout->isWide());
  EXPECT_TRUE(stage.autoOrients());
  EXPECT_EQ(el("footer_mc").currentFrame(), 1);

  tap("footer_mc.speak_bt");
  stage.textInput("こんにちは");
  loop.runPending();
  key(Key::Enter);
  // The typed line passes through the real buttons to the stay, with the typing reports around it.
  // The field below is empty because record accepted the line.
  EXPECT_EQ(intents.calls, (std::vector<std::string>{"typing:1", "speak:こんにちは", "typing:0"}));
  EXPECT_EQ(speakText().text(), "");

  screen->pointsChanged(980, 0);
  EXPECT_EQ(text("point_mc.pointLabel"), "980");
}

TEST_F(MemberChatScreenTest, EveryStayTakesTheStampDomainOnceTheCatalogueHasLoaded) {
  app::ChatLog log;
  log.push_back({.handle = "はな", .text = "*stamp*ct01_1", .color = "#ff0000", .level = 0, .fontSize = 0});
  enter();
  screen->chatLogChanged(log);
  ASSERT_TRUE(screen->comments().log().stampAddress("ct01_1"));
  // The address begins with the bare picture name as long as the domain is unknown. rfind with
  // position 0 tests the start only, so the changing part after "?d=" is left out of the
  // comparison.
  EXPECT_EQ(screen->comments().log().stampAddress("ct01_1")->rfind("ct01_1.png?d=", 0), 0u) << "no domain yet";

  // The answer is form-encoded: %3A is a colon and %2F a slash, so the category reads 01:A-12.
  ASSERT_TRUE(http.answer(http.sent().at(0).id, 200, "domain=https%3A%2F%2Fimg.test%2Fst%2F&category=01%3AA-12"));
  loop.runPending();
  // The catalogue arrived during the first stay. Leaving and entering again shows that a later
  // stay works with the domain too, for the old line as well as for the new one.
  screen->endStay("", 0);
  enter();
  log.push_back({.handle = "はな", .text = "*stamp*ct01_2", .color = "#ff0000", .level = 0, .fontSize = 0});
  // The log is handed over whole, with the earlier line still in it, so both stamps must get an
  // address.
  screen->chatLogChanged(log);
  for (const char* name : {"ct01_1", "ct01_2"}) {
    const auto address = screen->comments().log().stampAddress(name);
    ASSERT_TRUE(address) << name;
    EXPECT_EQ(address->rfind("https://img.test/st/" + std::string(name) + ".png?d=", 0), 0u) << *address;
  }
}

TEST_F(MemberChatScreenTest, TheLogFillsTheCommentBoxAndThePictureFillsTheVideoArea) {
  enter();
  auto& box = el("fullComment.commentScr_mc");
  // Entering has to place the comment list inside the box; without a child there the checks on the
  // log's view would say nothing about the screen.
  ASSERT_FALSE(box.children().empty());
  app::ChatLog log;
  log.push_back({.handle = "はな", .text = "いらっしゃい", .color = "#ff0000", .level = 0, .fontSize = 0});
  log.push_back({.handle = "たろう", .text = "こんにちは", .color = "#0000ff", .level = 0, .fontSize = 0});
  screen->chatLogChanged(log);
  EXPECT_EQ(screen->comments().log().view().paragraphs().size(), 2u);
  EXPECT_TRUE(screen->comments().log().view().shown());

  auto picture = std::make_shared<StillPicture>();
  screen->showVideo(picture);
  // Compares the pointer: the screen must show the very source it was given.
  EXPECT_EQ(screen->video().source(), picture);
  EXPECT_EQ(screen->video().parent(), &el("movie_mc.video_mc"));
  EXPECT_TRUE(screen->video().shown());

  // The end takes the picture away and the screen no longer follows the orientation.
  screen->endStay("ログアウトしました。", 0);
  EXPECT_EQ(screen->video().source(), nullptr);
  // Turned to landscape after the end, the screen must not react any more, so the portrait header
  // stays visible.
  stage.resize(1920, 1080);
  loop.runPending();
  EXPECT_TRUE(el("header_mc").visible());
}

TEST_F(MemberChatScreenTest, JoiningThePartyAndTheTwoShotChangeTheFooterAndStatus) {
  enter(true);
  EXPECT_EQ(el("footer_mc").currentFrame(), 2);
  // The peeping member joins the party during the stay; the footer changes from frame 2 to frame 1
  // without a new entry.
  screen->peepingChanged(false);
  EXPECT_EQ(el("footer_mc").currentFrame(), 1);
  screen->twoShotChanged(app::TwoShotState::Established);
  EXPECT_EQ(el("status_mc").currentFrame(), 2);
  EXPECT_FALSE(el("footer_mc.whisper_bt").visible());
  // Back from the two-shot to the party, the status returns to frame 1 and whisper_bt, hidden
  // meanwhile, is shown again.
  screen->twoShotChanged(app::TwoShotState::Party);
  EXPECT_EQ(el("status_mc").currentFrame(), 1);
  EXPECT_TRUE(el("footer_mc.whisper_bt").visible());
}

// The member leaves as a user would: menu_bt, the logout entry, or the back key, then OK.
TEST_F(MemberChatScreenTest, TheMenuAndTheBackKeyLeadToTheLogoutWhoseOkLeavesTheRoom) {
  enter();
  auto& menu = el("menuTab");
  tap("menu_mc.menu_bt");
  ASSERT_TRUE(menu.shown());
  EXPECT_EQ(menu.currentFrame(), 1);
  // Turning to landscape closes it.
  stage.resize(1920, 1080);
  // The resize takes effect on the screen once the loop has run, so the panel's state is read
  // after it.
  loop.runPending();
  EXPECT_FALSE(screen->menuTab().isView());
  stage.resize(1080, 1920);
  loop.runPending();

  tap("menu_mc.menu_bt");
  tap("menuTab.logout_bt");
  EXPECT_EQ(menu.currentFrame(), 4);

  // The logout page counts as an open menu, so this press closes it rather than confirming
  // anything.
  screen->backKey();  // an open panel closes first
  EXPECT_FALSE(menu.shown());
  EXPECT_FALSE(screen->menuTab().isView());
  screen->backKey();  // nothing open: the logout confirmation
  ASSERT_TRUE(menu.shown());
  EXPECT_EQ(menu.currentFrame(), 4);
  // Opening the confirmation twice and backing out once has told the stay nothing; ok_bt is what
  // sends "stop".
  EXPECT_TRUE(intents.calls.empty());

  tap("menuTab.ok_bt");
  EXPECT_EQ(intents.calls, std::vector<std::string>{"stop"});
  // OK merely asks the stay to stop. The stay's answer, played here by hand, is what closes the
  // menu.
  screen->endStay("ログアウトしました。", 0);
  EXPECT_FALSE(menu.shown());
  EXPECT_FALSE(screen->menuTab().isView());
}

// The footer's 定型文 opens the template panel: a phrase and a stamp reach the stay, the
// stamp through the stamp service; the end of the stay closes the panel and drops the zoom.
TEST_F(MemberChatScreenTest, TheTemplatePanelSendsAPhraseAndAStampAndTheEndClosesItAndDropsTheZoom) {
  // A category 01 with the count 3 stands for the stamps ct01_1 to ct01_3, hence the three picture
  // addresses expected once the panel opens, the last at index 2.
  ASSERT_TRUE(http.answer(http.sent().at(0).id, 200, "domain=https%3A%2F%2Fimg.test%2Fst%2F&category=01%3AA-3"));
  loop.runPending();
  enter();
  ASSERT_NE(screen->zoom(), nullptr);
  tap("footer_mc.template_bt");
  ASSERT_TRUE(screen->templateTab().isView());
  ASSERT_EQ(stamps.addresses.size(), 3u);
  EXPECT_EQ(stamps.addresses[2].rfind("https://img.test/st/ct01_3.png?d=", 0), 0u) << stamps.addresses[2];
  // Just the tapped stamp's picture is delivered; the other two requests stay open, and sending
  // must not wait for them.
  ASSERT_TRUE(stamps.answer(stamps.addresses[2], 352));
  loop.runPending();
  tap("templateTab.stampList_mc.stampScr_mc.content.contentBody.ct01_3");
  loop.runPending();
  // Sending the stamp closes the panel, so it is opened again for the phrase.
  EXPECT_FALSE(screen->templateTab().isView());
  tap("footer_mc.template_bt");
  tap("templateTab.h_bt");
  tap("templateTab.phrases_mc.t0");
  EXPECT_EQ(intents.calls, (std::vector<std::string>{"stamp:ct01_3", "phrase:こんにちは(*ゝω･*)ﾉ"}));

  tap("footer_mc.template_bt");
  screen->backKey();  // an open panel closes first
  EXPECT_FALSE(screen->templateTab().isView());
  tap("footer_mc.template_bt");
  stage.resize(1920, 1080);  // turning to landscape closes it
  loop.runPending();
  EXPECT_FALSE(screen->templateTab().isView());
  stage.resize(1080, 1920);
  loop.runPending();
  tap("footer_mc.template_bt");
  // The panel is open at this moment on purpose: the end of the stay has to close it and release
  // the zoom object, after which zoom() gives null.
  screen->endStay("", 0);
  EXPECT_FALSE(screen->templateTab().isView());
  EXPECT_EQ(screen->zoom(), nullptr);
}

// A category code that would make no stamp name never becomes a picture address; the page
// stays empty and the phrases still work.
TEST_F(MemberChatScreenTest, ACatalogueCodeThatMakesNoStampNameLoadsNoPicture) {
  // The code decodes to "../x". Put behind "ct" it gives the key "ct../x", whose slash and dots
  // would change the path of a picture address.
  ASSERT_TRUE(http.answer(http.sent().at(0).id, 200, "domain=https%3A%2F%2Fimg.test%2Fst%2F&category=..%2Fx%3AA-3"));
  loop.runPending();
  enter();
  tap("footer_mc.template_bt");
  // The page is still selected under that key; what is held back is the picture request, so the
  // list of addresses stays empty.
  EXPECT_EQ(screen->templateTab().stampAction().shownKey(), "ct../x");
  EXPECT_TRUE(stamps.addresses.empty());
  tap("templateTab.h_bt");
  tap("templateTab.phrases_mc.t1");
  EXPECT_EQ(intents.calls, std::vector<std::string>{"phrase:こんばんはヽ(○・▽・○)ﾉ゛"});
}

TEST_F(MemberChatScreenTest, TheMenuBarAndReportButtonOpenTheirPanelsWhichTheBackKeyAndLandscapeClose) {
  enter();
  tap("menu_mc.point_bt");
  ASSERT_TRUE(screen->pointTab().isView());
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::NO_QUICK_FRAME) << "no point manager, no offers";
  EXPECT_EQ(main->find("view_mc")->children().back()->name(), "pointTab");
  tap("menu_mc.menu_bt");
  tap("menu_mc.point_bt");
  EXPECT_FALSE(screen->menuTab().isView()) << "the point panel closes the menu";
  down(centreOf(el("report_bt")));
  up(centreOf(el("report_bt")));
  ASSERT_TRUE(screen->reportDialog().isView());
  // One press closes every open panel, here two. The menu staying closed shows that the same press
  // does not go on to the confirmation.
  screen->backKey();  // closes both; nothing is left for the logout confirmation
  EXPECT_FALSE(screen->pointTab().isView());
  EXPECT_FALSE(screen->reportDialog().isView());
  EXPECT_FALSE(screen->menuTab().isView());

  tap("menu_mc.point_bt");
  down(centreOf(el("report_bt")));
  up(centreOf(el("report_bt")));
  // Both panels are open again, so the turn to landscape is tested on the same pair as the back
  // key.
  stage.resize(1920, 1080);
  loop.runPending();
  EXPECT_FALSE(screen->pointTab().isView());
  EXPECT_FALSE(screen->reportDialog().isView());
  // A suggestion in landscape shows the panel at the bottom of the landscape stage, and
  // back in portrait at its place on the chat screen.
  screen->showLimitPoint(1000);
  ASSERT_TRUE(screen->pointTab().isView());
  EXPECT_EQ(el("pointTab").currentFrame(), app::PointTabAction::NO_QUICK_FRAME);
  EXPECT_EQ(el("pointTab").x(), -540);
  // Works out to 246 on the stage's height of 1080. Back in portrait the panel must move to its
  // own place, 1086, and stay open.
  EXPECT_EQ(el("pointTab").y(), 1080 - 810 - 24);
  stage.resize(1080, 1920);
  loop.runPending();
  ASSERT_TRUE(screen->pointTab().isView());
  EXPECT_EQ(el("pointTab").x(), 0);
  EXPECT_EQ(el("pointTab").y(), 1086);
  screen->recordWarn().view();
  EXPECT_TRUE(el("movie_mc.warnDialog").shown());
  // The point panel and the warning are both open now, so the end of the stay has to close each of
  // them.
  screen->endStay("ログアウトしました。", 0);
  EXPECT_FALSE(screen->pointTab().isView());
  EXPECT_FALSE(screen->recordWarn().isView());
  EXPECT_FALSE(el("movie_mc.warnDialog").shown());
}

// Commas are counted from the right: 1234567 splits into 1, 234 and 567. The rows 999 and 1000
// stand on both sides of the first comma, and -1500 shows that the sign is kept in front and not
// counted as a digit.
TEST(MemberChatScreenDigits, GroupsThousands) {
  const std::pair<long long, const char*> cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"},
                                                     {-1500, "-1,500"}};
  for (const auto& [value, shown] : cases) EXPECT_EQ(app::MemberChatScreen::groupedDigits(value), shown) << value;
}

}  // namespace

namespace {

// Follows a two-shot from the request to its end. The panel's isView and the element's shown
// differ on purpose during it: isView stays true while the panel is hidden, and that keeps the
// back key from the logout confirmation.
TEST_F(MemberChatScreenTest, DuringATwoShotThePanelHidesAndTheBackKeyNeverAsksToLogOut) {
  enter();
  tap("menu_mc.shot_bt");
  ASSERT_TRUE(screen->shotTab().isView());
  tap("shotTab.ok_bt");
  EXPECT_EQ(intents.calls, std::vector<std::string>{"ask2shot"});
  screen->twoShotChanged(app::TwoShotState::Waiting);
  EXPECT_EQ(el("shotTab").currentFrame(), 3);

  screen->twoShotChanged(app::TwoShotState::Established);
  EXPECT_FALSE(el("shotTab").shown());
  EXPECT_TRUE(screen->shotTab().isView());
  EXPECT_EQ(el("menuTab").currentFrame(), 3) << "the menu's microphone page";
  EXPECT_EQ(intents.calls.back(), "turn:portrait");
  // The first press closes the microphone page. The second finds no visible panel, but the hidden
  // shot panel still counts as open, so the menu must not come up with the confirmation.
  for (int i = 0; i < 2; ++i) {
    screen->backKey();
    EXPECT_FALSE(screen->menuTab().isView());
    EXPECT_TRUE(screen->shotTab().isView());
  }
  // party_bt shows it again; its end request leaves it hidden, and the end closes it.
  tap("menu_mc.party_bt");
  EXPECT_EQ(el("shotTab").currentFrame(), 2);
  tap("shotTab.ok_bt");
  EXPECT_EQ(intents.calls.back(), "end2shot");
  // Asking for the end changes nothing yet; the panel counts as open until the stay reports Party.
  EXPECT_TRUE(screen->shotTab().isView());
  screen->twoShotChanged(app::TwoShotState::Party);
  EXPECT_FALSE(screen->shotTab().isView());
  // With the shot panel closed nothing is open any more, so the back key leads to the confirmation
  // again.
  screen->backKey();
  EXPECT_EQ(el("menuTab").currentFrame(), 4) << "the logout confirmation";
}

TEST_F(MemberChatScreenTest, BeingTheMainMemberMakesTheShotButtonOpenTheInvitation) {
  enter();
  screen->twoShotChanged(app::TwoShotState::Guide);
  // The guide state is only remembered; the member sees its page, frame 4, when shot_bt is tapped.
  EXPECT_FALSE(screen->shotTab().isView()) << "nothing pops over the chat";
  tap("menu_mc.shot_bt");
  EXPECT_EQ(el("shotTab").currentFrame(), 4);
  // The panel is open now, so the new state has to change its page at once, from frame 4 to frame
  // 5.
  screen->twoShotChanged(app::TwoShotState::Retry);
  EXPECT_EQ(el("shotTab").currentFrame(), 5);
  // Reached from the guide, the microphone page offers close_bt and hides camera_bt, so this state
  // must not be handled just like Established.
  screen->twoShotChanged(app::TwoShotState::EstablishedFromGuide);
  EXPECT_TRUE(el("menuTab.close_bt").shown()) << "the microphone page's guide form";
  EXPECT_FALSE(el("menuTab.camera_bt").shown());
}

}  // namespace
