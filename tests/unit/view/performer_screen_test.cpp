// The performer's screen as her stay's view, on the shipped design: laid out landscape and
// fitted to the window, her profile picture fitted into its holder, the member rows with
// their ban question, her real dialogs, editor, stamp card and gift banner, and the end.

#include "app/view/female/performer_screen.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "performer_stay_record.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_source.h"
#include "runtime/display/text_field.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_photo_media.h"
#include "tests/support/fake_rich_text_layouter.h"
#include "tests/support/fake_stamp_picture_loader.h"

namespace {

using app::performer::MemberRow;

// The screen is built with references to the loop, stage, fakes and stay declared above it, so
// they must outlive it. Every test starts with the screen already shown and one request, for her
// profile picture, still unanswered.
struct PerformerScreenTest : ::testing::Test {
  rt::VirtualLoop loop;
  // Wider than sixteen by nine on purpose: it leaves 2340 - 1920 = 420 units beside the screen,
  // which makes the centring visible in the tests.
  rt::display::Stage stage{loop, 2340, 1080};
  rt::display::Element::Ptr main;
  testing_support::FakeRichTextLayouter layouter;
  testing_support::FakeStampPictureLoader stamps{loop};
  testing_support::FakeHttpClient http{loop};
  testing_support::SizeOnlyImageDecoder decoder;
  performer_screen_test::StayRecord stay;
  app::DeploymentSettings settings;
  // Built with the fixture, before SetUp can check the environment. That is why designFolder falls
  // back to the current directory when the variable is missing and leaves the failure to SetUp.
  rt::display::DesignDirectory folder{designFolder()};
  std::unique_ptr<app::PerformerScreen> screen;

  static std::string designFolder() {
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/design";
  }

  void SetUp() override {
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "LUMO_SOURCE_DIR names the source tree";
    rt::display::DesignLoader loader(folder);
    // The load gives either the element or an error. The assertion leaves SetUp on an error,
    // before the result is dereferenced.
    auto loaded = loader.load("main.json", app::FemaleButtonControllerAp::needs());
    ASSERT_TRUE(loaded) << loaded.error().describe();
    main = *loaded;
    auto list = loader.load("performer_comment_list.json", app::CommentScrollbar::needs());
    ASSERT_TRUE(list) << list.error().describe();
    // The design must be on the stage before the screen is built, as the screen is fitted to the
    // window and taps are given in stage coordinates.
    stage.root().addChild(main);
    main->gotoAndStop(3);
    screen = std::make_unique<app::PerformerScreen>(app::PerformerScreenServices{.loop = loop,
                                                                                 .stage = stage,
                                                                                 .root = *main,
                                                                                 .richText = layouter,
                                                                                 .http = http,
                                                                                 .settings = settings,
                                                                                 .designs = folder,
                                                                                 .imageDecoder = decoder,
                                                                                 .stampPictures = stamps,
                                                                                 .commentList = *list,
                                                                                 .openLink = {},
                                                                                 .stampDomain = {}},
                                                    stay);
    // The code matches the one StayRecord gives as performerCode. Showing the screen sends the
    // picture request that the profile picture test answers.
    screen->showPerformerScreen({.handle = "さくら", .code = 102, .points = 300,
                                 .profilePictureUrl = "https://127.0.0.1:8443/performer/images/p3-102"});
    loop.runPending();
  }
  // Ends the screen while all it refers to is still there.
  void TearDown() override { screen.reset(); }

  // A wrong path is recorded as a failure and main is returned in its place, so the test goes on
  // without a null dereference. text has no such guard and needs a path that exists.
  rt::display::Element& el(const std::string& path) {
    auto* e = main->find("pview_mc." + path);
    if (!e) ADD_FAILURE() << "no " << path;
    return e ? *e : *main;
  }
  // A panel of her own design file, on her view and shown.
  bool shown(const std::string& path) {
    // A missing panel counts as not shown, so a false result does not tell a hidden panel from one
    // that was removed. Tests that care look the element up themselves.
    auto* e = main->find("pview_mc." + path);
    return e && e->visible();
  }
  std::string text(const std::string& path) { return main->find<rt::display::TextField>("pview_mc." + path)->text(); }
  void tap(const std::string& path) {
    const auto& e = el(path);
    const auto b = e.localBounds();
    // The point is worked out once, before the press, so the release lands in the same place even
    // if the press changes the layout. The loop runs after each half to let posted work finish.
    const auto p = e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
    stage.pointerDown(p);
    loop.runPending();
    stage.pointerUp(p);
    loop.runPending();
  }
};

// The scale is the smaller of 2340 / 1920 and 1080 / 1080, which is 1, and x is half the spare
// width: (2340 - 1920) / 2 = 210.
TEST_F(PerformerScreenTest, HerScreenIsLandscapeFittedSixteenByNineAndCentredWithTheBackgroundOverAll) {
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Landscape);
  // 2340 x 1080: by height, 1920 x 1080 at scale 1, centred.
  EXPECT_DOUBLE_EQ(main->scaleX(), 1);
  EXPECT_DOUBLE_EQ(main->x(), 210);
  // The background lies inside the centred screen, so it has to undo the offset of 210 and stretch
  // by 2340 / 1920 = 1.21875 to reach both window edges.
  EXPECT_DOUBLE_EQ(el("back_mc").x(), -210);
  EXPECT_DOUBLE_EQ(el("back_mc").scaleX(), 2340.0 / 1920);
  EXPECT_EQ(main->find<rt::display::TextField>("pview_mc.performerName_txt")->text(), "さくら");
  screen->endStay();
  // The forced orientation must be given back when the stay ends, or the next screen would stay
  // landscape.
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Any);
}

TEST_F(PerformerScreenTest, HerProfilePictureIsFittedIntoItsHolderAndThePlaceholderGoes) {
  ASSERT_EQ(http.sent().size(), 1u);
  EXPECT_EQ(http.sent()[0].request.url, "https://127.0.0.1:8443/performer/images/p3-102");
  // The decoder takes the picture's size from the text of the body. 1000 x 200 is scaled by 0.6 on
  // both sides to 600 x 120, so the proportions are kept.
  http.answer(http.sent()[0].id, 200, "1000x200");
  loop.runPending();
  auto* picture = el("info_mc.pImage_mc").find("picture");
  ASSERT_NE(picture, nullptr);
  EXPECT_DOUBLE_EQ(picture->width(), 600);
  EXPECT_DOUBLE_EQ(picture->height(), 120);
  EXPECT_DOUBLE_EQ(picture->x(), -220);
  EXPECT_FALSE(el("info_mc.pImage_mc.noImage_mc").visible());
}

TEST_F(PerformerScreenTest, EachMemberRowAsksBeforeItsBanAndCancelKeepsHim) {
  // The second name carries a prefix that the ban question below leaves out. Two members fill two
  // rows, and the third is hidden.
  screen->membersChanged({MemberRow{"2001", "たろう", false}, MemberRow{"2002", "【の】じろう", true}}, 1, 1);
  EXPECT_TRUE(el("memberList.row2_mc").visible());
  EXPECT_FALSE(el("memberList.row3_mc").visible());
  EXPECT_EQ(el("info_mc").currentFrame(), 2);
  tap("memberList.row2_mc.ban_bt");
  ASSERT_TRUE(el("confirm_mc").visible());
  EXPECT_EQ(main->find<rt::display::TextField>("pview_mc.confirm_mc.message_txt")->text(),
            "じろうさんをバンしますか？\nこのルームに戻れなくなります。");
  tap("confirm_mc.cancel_bt");
  EXPECT_TRUE(stay.bans.empty());
  // The same question is used again for another row after a cancel. It must hold the code of the
  // row tapped last: 2001 is banned, not the 2002 that was cancelled.
  tap("memberList.row1_mc.ban_bt");
  tap("confirm_mc.ok_bt");
  EXPECT_EQ(stay.bans, std::vector<std::int64_t>{2001});
  EXPECT_FALSE(el("confirm_mc").visible());
}

TEST_F(PerformerScreenTest, HerControlsOpenTheirRealDialogs) {
  struct Case {
    const char* button;
    const char* panel;
    int look;  // 0: any
  };
  // The camera and logout questions share message_mc and differ only by its frame, so those two
  // cases check the look as well. For the others it is enough that their own panel opens.
  const Case cases[] = {{"mic_bt", "sound_mc", 0},
                        {"config_bt", "config_mc", 0},
                        {"filter_bt", "filter_mc", 0},
                        {"camera_bt", "message_mc", app::performer::MessageCommonPerDialogAction::CHANGE_CAMERA_LOOK},
                        {"logout_bt", "message_mc", app::performer::MessageCommonPerDialogAction::LOGOUT_LOOK}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.button);
    tap(c.button);
    ASSERT_TRUE(shown(c.panel));
    if (c.look) {
      EXPECT_EQ(el(c.panel).currentFrame(), c.look);
    }
    // The loop over the cases depends on the controls still working after endStay, since the next
    // case taps the same screen again.
    screen->endStay();
    loop.runPending();
    EXPECT_FALSE(shown(c.panel)) << "the end of the stay closes it";
  }
  // confirm_mc belongs to the ban question and must not appear for these controls.
  EXPECT_FALSE(shown("confirm_mc")) << "no stand-in question";
  tap("logout_bt");
  tap("message_mc.ok_bt");
  EXPECT_EQ(stay.logouts, 1);
}

TEST_F(PerformerScreenTest, ATwoShotRequestShowsHisNameInHerConfirmationAndAWithdrawnOneCloses) {
  screen->askTwoShot(2001, "たろう");
  ASSERT_TRUE(shown("message_mc"));
  EXPECT_EQ(el("message_mc").currentFrame(), app::performer::MessageCommonPerDialogAction::SHOT_LOOK);
  EXPECT_EQ(text("message_mc.name_txt"), "たろう");
  // A withdrawn request is closed without an answer: the list compared below holds only the
  // acceptance of 2002 and no rejection of 2001.
  screen->closeConfirmations();
  loop.runPending();
  EXPECT_FALSE(shown("message_mc"));
  screen->askTwoShot(2002, "じろう");
  tap("message_mc.ok_bt");
  loop.runPending();
  EXPECT_EQ(stay.shotAnswers, std::vector<std::string>{"accept 2002"});
  EXPECT_FALSE(shown("message_mc"));
  // A withdrawn request leaves another question she is answering.
  tap("logout_bt");
  // message_mc also carries the logout question, so closing must depend on which question is open
  // and not just on the panel being visible.
  screen->closeConfirmations();
  EXPECT_TRUE(shown("message_mc"));
}

TEST_F(PerformerScreenTest, TheProfileEditorShowsHerLineAndGoesWhenMembersCome) {
  screen->startProfileEditor("sakura", "sakura-pass", "よろしくね");
  ASSERT_TRUE(shown("profileLine_mc"));
  EXPECT_EQ(text("profileLine_mc.whisper_mc.whisper_tx"), "よろしくね");
  screen->hideProfileEditor();
  EXPECT_FALSE(shown("profileLine_mc"));
}

TEST_F(PerformerScreenTest, TheStampCardComesAtTheFirstStartOfWorkAndHidesAtABreakUnlessOptionTenIsOff) {
  // The pass that shows the card comes first and ends the stay, which removes the card, so the "X"
  // pass starts without one.
  for (const std::string option : {"", "X"}) {
    SCOPED_TRACE("option 10: " + option);
    stay.option10 = option;
    // Counted from here because the unanswered profile picture request is already in the list.
    const auto before = http.sent().size();
    screen->showStampCard(true);
    if (option == "X") {
      EXPECT_EQ(http.sent().size(), before) << "no card, no request";
      EXPECT_FALSE(shown("EventStamp"));
      continue;
    }
    ASSERT_EQ(http.sent().size(), before + 1);
    http.answer(http.sent().back().id, 200, "3,1\n");
    loop.runPending();
    EXPECT_TRUE(shown("EventStamp"));
    screen->hideStampCard();
    EXPECT_FALSE(shown("EventStamp"));
    // After a break the card comes back with no further answer from the server.
    screen->showStampCard(false);
    EXPECT_TRUE(shown("EventStamp"));
    screen->endStay();
    // Looked up directly, because shown would also be false for a card that is merely hidden.
    EXPECT_EQ(main->find("pview_mc.EventStamp"), nullptr) << "the card ends with the stay";
  }
}

TEST_F(PerformerScreenTest, AGiftShowsItsBanner) {
  screen->startGiri("ありがとう", "1");
  // Stops the test if there is no banner; otherwise el would return main and the frame check below
  // would read the wrong element.
  ASSERT_NE(main->find("pview_mc.giri_mc"), nullptr);
  loop.advance(500);
  EXPECT_TRUE(shown("giri_mc"));
  EXPECT_EQ(el("giri_mc").currentFrame(), 1);
}

}  // namespace
