// The performer's screen as her stay's view, on the shipped design: laid out landscape and
// fitted to the window, her profile picture fitted into its holder, the member rows with
// their ban question, the two-shot question while no dialog is built, and the end.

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

struct PerformerScreenTest : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 2340, 1080};
  rt::display::Element::Ptr main;
  testing_support::FakeRichTextLayouter layouter;
  testing_support::FakeStampPictureLoader stamps{loop};
  testing_support::FakeHttpClient http{loop};
  testing_support::SizeOnlyImageDecoder decoder;
  performer_screen_test::StayRecord stay;
  std::unique_ptr<app::PerformerScreen> screen;

  void SetUp() override {
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "LUMO_SOURCE_DIR names the source tree";
    rt::display::DesignDirectory folder(std::string(source) + "/design");
    rt::display::DesignLoader loader(folder);
    auto loaded = loader.load("main.json", app::FemaleButtonControllerAp::needs());
    ASSERT_TRUE(loaded) << loaded.error().describe();
    main = *loaded;
    auto list = loader.load("performer_comment_list.json", app::CommentScrollbar::needs());
    ASSERT_TRUE(list) << list.error().describe();
    stage.root().addChild(main);
    main->gotoAndStop(3);
    screen = std::make_unique<app::PerformerScreen>(app::PerformerScreenServices{.loop = loop,
                                                                                 .stage = stage,
                                                                                 .root = *main,
                                                                                 .richText = layouter,
                                                                                 .http = http,
                                                                                 .imageDecoder = decoder,
                                                                                 .stampPictures = stamps,
                                                                                 .commentList = *list,
                                                                                 .openLink = {},
                                                                                 .stampDomain = {}},
                                                    stay);
    screen->showPerformerScreen({.handle = "さくら", .code = 102, .points = 300,
                                 .profilePictureUrl = "https://127.0.0.1:8443/performer/images/p3-102"});
    loop.runPending();
  }
  void TearDown() override { screen.reset(); }

  rt::display::Element& el(const std::string& path) { return *main->find("pview_mc." + path); }
  void tap(const std::string& path) {
    const auto& e = el(path);
    const auto b = e.localBounds();
    const auto p = e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
    stage.pointerDown(p);
    loop.runPending();
    stage.pointerUp(p);
    loop.runPending();
  }
};

TEST_F(PerformerScreenTest, HerScreenIsLandscapeFittedSixteenByNineAndCentredWithTheBackgroundOverAll) {
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Landscape);
  // 2340 x 1080: by height, 1920 x 1080 at scale 1, centred.
  EXPECT_DOUBLE_EQ(main->scaleX(), 1);
  EXPECT_DOUBLE_EQ(main->x(), 210);
  EXPECT_DOUBLE_EQ(el("back_mc").x(), -210);
  EXPECT_DOUBLE_EQ(el("back_mc").scaleX(), 2340.0 / 1920);
  EXPECT_EQ(main->find<rt::display::TextField>("pview_mc.performerName_txt")->text(), "さくら");
  screen->endStay();
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Any);
}

TEST_F(PerformerScreenTest, HerProfilePictureIsFittedIntoItsHolderAndThePlaceholderGoes) {
  ASSERT_EQ(http.sent().size(), 1u);
  EXPECT_EQ(http.sent()[0].request.url, "https://127.0.0.1:8443/performer/images/p3-102");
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
  tap("memberList.row1_mc.ban_bt");
  tap("confirm_mc.ok_bt");
  EXPECT_EQ(stay.bans, std::vector<std::int64_t>{2001});
  EXPECT_FALSE(el("confirm_mc").visible());
}

TEST_F(PerformerScreenTest, ATwoShotRequestAsksHerWhileNoDialogIsBuiltAndAWithdrawnOneCloses) {
  screen->askTwoShot(2001, "たろう");
  ASSERT_TRUE(el("confirm_mc").visible());
  screen->closeConfirmations();
  EXPECT_FALSE(el("confirm_mc").visible());
  int built = 0;
  screen->dialogs().viewShot = [&](std::int64_t, const std::string&) { ++built; };
  screen->askTwoShot(2001, "たろう");
  EXPECT_EQ(built, 1);
  EXPECT_FALSE(el("confirm_mc").visible());
}

}  // namespace
