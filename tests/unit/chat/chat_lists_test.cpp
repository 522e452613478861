/*
 * Checks the comment list and the stamp grid by building them from design files and driving them
 * with pointer events on a stage under virtual time. The content's y tells the scroll position: 0
 * is the top, and window height minus content height, a negative number, is the bottom. Dragging
 * moves a target, and the content glides towards it as the loop advances, so tests advance the
 * clock before reading a resting position.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/chat/comment_scrollbar.h"
#include "app/chat/string_util.h"
#include "app/chat/stamp_scrollbar.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/bitmap.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "runtime/display/stage.h"
#include "tests/support/fake_rich_text_layouter.h"
#include "tests/support/fake_stamp_picture_loader.h"

namespace {

using rt::display::Element;

// The lists are built from their shipped design files, as the chat screen places them.
Element::Ptr loadDesign(const char* file, std::span<const rt::display::Requirement> needs) {
  // getenv returns null when the variable is unset. That is reported, and "." stands in because a
  // std::string must not be built from null.
  const char* root = std::getenv("LUMO_SOURCE_DIR");
  EXPECT_NE(root, nullptr);
  rt::display::DesignDirectory folder(std::string(root ? root : ".") + "/design");
  rt::display::DesignLoader loader(folder);
  auto e = loader.load(file, needs);
  EXPECT_TRUE(e) << e.error().describe();
  // An empty element keeps the fixture's construction going after a failed load, which the line
  // above has already reported with its reason.
  return e ? *e : Element::create("missing");
}

struct ListTest : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};

  // Each pointer helper drains the loop before returning, so the next step or check sees the
  // handlers' finished work.
  void press(double x, double y) { stage.pointerDown({x, y}), loop.runPending(); }
  void moveTo(double x, double y) { stage.pointerMove({x, y}), loop.runPending(); }
  void release(double x, double y) { stage.pointerUp({x, y}), loop.runPending(); }
};

struct CommentListTest : ListTest {
  testing_support::FakeRichTextLayouter layouter;
  testing_support::FakeStampPictureLoader loader{loop};
  // Loaded while the fixture is being constructed, before SetUp puts it on the stage. It is
  // declared before list, so the list is destroyed first.
  Element::Ptr root = loadDesign("comment_list.json", app::CommentScrollbar::needs());
  std::unique_ptr<app::CommentScrollbar> list;
  app::ChatLog log;

  void SetUp() override {
    stage.root().addChild(root);
    list = std::make_unique<app::CommentScrollbar>(loop, *root, layouter, loader, [] { return 1.0; }, app::CLogOutcomes{});
  }
  // Each line is 60 high in the fake layout; the window is 648.
  void lines(int n) {
    // StringUtil::write keeps just the newest 40 entries. These tests stay at 23 lines or fewer;
    // past 40 the height would stop growing and the sums of 60 per line would no longer hold.
    for (int i = 0; i < n; ++i) app::StringUtil::write("A", "line " + std::to_string(log.size()), "#ffffff", 0, log);
    list->reLoad(log);
  }
  double y() { return root->find("content.contentBody")->y(); }
  bool sliderShown() { return root->find("scrollBox.slider")->visible() && root->find("scrollBox.base")->visible(); }
};

TEST_F(CommentListTest, AShortLogHasNoSliderAndALongerOneShowsTheNewestLineAtTheBottom) {
  lines(5);
  EXPECT_EQ(y(), 0);
  EXPECT_FALSE(sliderShown());
  lines(15);  // 1200 high
  // 20 lines of 60 make 1200, so the bottom is at -552. The first 5 lines were 300 high, fitted
  // the window and left y at 0.
  EXPECT_EQ(y(), 648 - 1200);
  EXPECT_TRUE(sliderShown());
}

TEST_F(CommentListTest, ADragScrollsOneAndAHalfTimesItsMoveAndTheReleaseGlidesEasedToTheBound) {
  lines(20);
  const double end = y();
  press(500, 300);
  moveTo(500, 320);
  // A move of 20 shifts the target by 30. From -552 that is -522, and the release carries it on by
  // 140 to -382.
  EXPECT_EQ(list->list().kit().target(), end + 30);
  release(500, 320);
  EXPECT_EQ(list->list().kit().target(), end + 30 + 140);
  loop.advance(rt::display::ScrollKit::kFrameMs);
  EXPECT_GT(y(), end);  // eased: on its way after one frame, not there yet
  EXPECT_LT(y(), end + 170);
  loop.advance(5000);
  EXPECT_EQ(y(), end + 170);
  press(500, 300);  // a long pull downwards stops at the top
  moveTo(500, 900);
  // 600 down would move the content by 900, far past the top, so the target is held at 0.
  release(500, 900);
  loop.advance(5000);
  EXPECT_EQ(y(), 0);
}

TEST_F(CommentListTest, ANewLineKeepsTheNewestInViewUnlessTheMemberScrolledUp) {
  lines(20);
  lines(1);
  EXPECT_EQ(y(), 648 - 21 * 60);
  press(500, 300);
  moveTo(500, 400);
  release(500, 400);
  loop.advance(5000);
  const double reading = y();
  // Guards the next check: the list must really have left the bottom of -612, or staying put would
  // prove nothing.
  ASSERT_GT(reading, 648 - 21 * 60);
  lines(1);
  EXPECT_EQ(y(), reading);  // scrolled up: stays
  press(500, 300);          // back down to the end
  moveTo(500, 100);
  release(500, 100);
  loop.advance(5000);
  lines(1);
  // 20 lines plus three single ones make 23, so the bottom is 648 - 1380 = -732.
  EXPECT_EQ(y(), 648 - 23 * 60);  // following the newest line again
}

struct StampListTest : ListTest {
  Element::Ptr root = loadDesign("stamp_list.json", app::ScrollList::needs());
  std::unique_ptr<app::StampScrollbar> list;
  std::vector<std::string> sent;

  void SetUp() override {
    stage.root().addChild(root);
    list = std::make_unique<app::StampScrollbar>(loop, *root);
    list->init([this](const std::string& name) { sent.push_back(name); });
    for (int n = 1; n <= 9; ++n) {
      auto picture = rt::display::Bitmap::create(
          "ct01_" + std::to_string(n),
          std::make_shared<rt::display::Image>(rt::display::Image{352, 352, std::vector<std::uint32_t>(352 * 352, 0xFF00FF00u)}));
      // Fills a grid three wide, row by row: picture 5 has column 4 % 3 = 1 and row 4 / 3 = 1, so
      // it sits at (352, 352). Nine pictures make the content 1056 high.
      picture->setPosition(352.0 * ((n - 1) % 3), 352.0 * ((n - 1) / 3));
      list->addPicture(picture, false);
    }
  }
};

TEST_F(StampListTest, ATapWithinTenPixelsSendsThePictureAndALongerMoveDoesNot) {
  press(400, 100);
  // Moves 9 on both axes, about 12.7 in a straight line, and still counts as a tap, so the limit
  // applies to each axis by itself. The two moves below reach 10 on one axis and send nothing.
  release(409, 109);
  EXPECT_EQ(sent, (std::vector<std::string>{"ct01_2"}));
  press(400, 100);
  release(410, 100);
  press(400, 100);
  release(400, 90);
  EXPECT_EQ(sent.size(), 1u);
}

TEST_F(StampListTest, TheSliderShowsOnlyWhileTheGridMoves) {
  EXPECT_FALSE(root->find("scrollBox.slider")->visible());
  press(400, 600);
  moveTo(400, 500);
  loop.advance(rt::display::ScrollKit::kFrameMs);
  EXPECT_TRUE(root->find("scrollBox.slider")->visible());
  release(400, 500);
  loop.advance(5000);
  EXPECT_FALSE(root->find("scrollBox.slider")->visible());
  // The window is 704 high, so the last row rests at y = -352.
  EXPECT_EQ(root->find("content.contentBody")->y(), 704 - 1056);  // glided to the bottom bound
}

}  // namespace
