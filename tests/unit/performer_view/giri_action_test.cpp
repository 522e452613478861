// The gift banner on the shipped design, on the virtual clock: its fade, its hold and hide,
// a second gift restarting it, the look by kind, and the message shown as text.

#include "app/view/performer/giri_action.h"

#include <gtest/gtest.h>

#include <memory>

#include "performer_view_fixture.h"

namespace {

using app::performer::GiriAction;

// The base SetUp comes first because it puts the view on the stage, and the banner is then created
// into that view.
struct GiriActionTest : PerformerViewFixture {
  std::unique_ptr<GiriAction> giri;
  void SetUp() override {
    PerformerViewFixture::SetUp();
    giri = GiriAction::create(host);
    ASSERT_NE(giri, nullptr);
  }
  rt::display::Element& banner() { return giri->banner(); }
};

TEST_F(GiriActionTest, FadesInHoldsAndHidesSixteenSecondsAfterTheGift) {
  EXPECT_EQ(banner().parent(), view.get());
  EXPECT_FALSE(banner().visible());
  giri->startGiri("いつもありがとう", "1");
  EXPECT_TRUE(banner().visible());
  // The banner is made visible at once, fully transparent, and the fade raises its alpha from
  // there.
  EXPECT_DOUBLE_EQ(banner().alpha(), 0);
  loop.advance(100);
  // The fade lasts 400 ms, so 100 ms give 100 / 400 = 0.25.
  EXPECT_DOUBLE_EQ(banner().alpha(), 0.25);
  loop.advance(300);
  EXPECT_DOUBLE_EQ(banner().alpha(), 1);
  EXPECT_TRUE(banner().shown());
  EXPECT_EQ(stage.hitTest(centreOf(banner())), &stage.root());  // taps reach what lies below
  // The 16 s run from the gift, not from the end of the fade, hence the 400 ms already spent are
  // taken off. The last millisecond is stepped alone to pin the moment of hiding.
  loop.advance(16000 - 400 - 1);
  EXPECT_TRUE(banner().shown());
  loop.advance(1);
  EXPECT_FALSE(banner().visible());
  EXPECT_DOUBLE_EQ(banner().alpha(), 0);
  EXPECT_TRUE(banner().find("message_txt")->visible());
}

TEST_F(GiriActionTest, ASecondGiftStartsAgain) {
  giri->startGiri("ひとつめ", "1");
  loop.advance(5000);
  EXPECT_DOUBLE_EQ(banner().alpha(), 1);
  // The first gift's hide would fall 11 s from here. It must not cut the second one short, which
  // gets its own full 16 s.
  giri->startGiri("ふたつめ", "1");
  EXPECT_DOUBLE_EQ(banner().alpha(), 0);
  EXPECT_EQ(textOf(banner(), "message_txt"), "ふたつめ");
  loop.advance(400);
  EXPECT_DOUBLE_EQ(banner().alpha(), 1);
  loop.advance(16000 - 400 - 1);
  EXPECT_TRUE(banner().visible());
  loop.advance(1);
  EXPECT_FALSE(banner().visible());
}

TEST_F(GiriActionTest, TheKindChoosesTheLookAndOtherKindsKeepIt) {
  // The order matters: "9" comes after look 2 and "" after look 1, and each is expected to leave
  // the look as it was.
  const std::pair<const char*, int> cases[] = {{"0", 2}, {"9", 2}, {"1", 1}, {"", 1}, {"0", 2}};
  for (const auto& [kind, look] : cases) {
    giri->startGiri("x", kind);
    EXPECT_EQ(banner().currentFrame(), look) << kind;
    EXPECT_EQ(giri->kind(), kind);
  }
}

TEST_F(GiriActionTest, TheMessageIsTextInBold) {
  // Tags, an entity and quotes must reach the field unchanged, so the message may not be read as
  // markup.
  const std::string message = "<i>a</i> &amp; <font color=\"#000000\">\"b\"</font> 'c'";
  giri->startGiri(message, "1");
  auto& field = *banner().find<rt::display::TextField>("message_txt");
  EXPECT_EQ(field.text(), message);
  // Without this check the loop below would pass on a field with no runs at all.
  ASSERT_FALSE(field.runs().empty());
  for (const auto& run : field.runs()) {
    EXPECT_TRUE(run.format.bold);
    EXPECT_FALSE(run.format.italic);
  }
}

}  // namespace
