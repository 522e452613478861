/*
 * Checks the element tree first by itself and then on a stage. A parent's current frame decides
 * which children are present; absent ones keep their state and can still be found by path. Sizes
 * follow from that, as they count only present content and go through scale and rotation. The
 * timeline tests add a stage and a virtual loop, because it is the stage's clock that moves
 * playing elements on.
 */
#include "runtime/display/element.h"

#include <gtest/gtest.h>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/stage.h"

namespace {

using rt::display::Element;
using rt::display::Frame;
using rt::display::RectArt;

// Gives the element real content of w by h; without any, setting a width has nothing to scale.
Element::Ptr box(const std::string& name, double w, double h) {
  auto e = Element::create(name);
  e->setFrames({Frame{"", {RectArt{{0, 0, w, h}, 0, {rt::display::Color::rgb(0x336699), {}, 0}}}}});
  return e;
}

// A menu of three pages; each page's button shows only on its frame, the title on all.
struct ThreePages : ::testing::Test {
  Element::Ptr menu = Element::create("menu_mc");
  Element::Ptr update = box("update_bt", 100, 50);
  Element::Ptr retry = box("retry_bt", 100, 50);
  Element::Ptr title = box("title_mc", 10, 10);
  void SetUp() override {
    menu->setFrames({Frame{"normal", {}}, Frame{"update", {}}, Frame{"retry", {}}});
    // Frames count from 1, so {2} is the one labelled "update". A child added without a list is
    // present on all frames.
    menu->addChild(update, {2});
    menu->addChild(retry, {3});
    menu->addChild(title);
  }
};

TEST_F(ThreePages, CurrentFrameDecidesWhichChildrenArePresent) {
  struct Case {
    int frame;
    bool update, retry;
  };
  for (const Case c : {Case{1, false, false}, Case{2, true, false}, Case{3, false, true}}) {
    menu->gotoAndStop(c.frame);
    EXPECT_EQ(menu->currentFrame(), c.frame);
    EXPECT_EQ(update->present(), c.update) << "frame " << c.frame;
    EXPECT_EQ(retry->present(), c.retry) << "frame " << c.frame;
    EXPECT_TRUE(title->present());
  }
}

TEST_F(ThreePages, FramesOutsideTheTimelineStopAtItsEnds) {
  // Out-of-range numbers are clamped: 9 becomes 3, the last frame, and 0 becomes 1.
  menu->gotoAndStop(9);
  EXPECT_EQ(menu->currentFrame(), 3);
  menu->gotoAndStop(0);
  EXPECT_EQ(menu->currentFrame(), 1);
  EXPECT_EQ(menu->totalFrames(), 3);
  EXPECT_EQ(menu->currentLabel(), "normal");
}

TEST_F(ThreePages, ChildrenKeepTheirStateWhileTheirFrameIsAway) {
  menu->gotoAndStop(2);
  update->gotoAndStop(1);
  update->setAlpha(0.5);
  menu->gotoAndStop(1);
  menu->gotoAndStop(2);
  EXPECT_DOUBLE_EQ(update->alpha(), 0.5);
  EXPECT_EQ(menu->find("update_bt"), update.get());  // lookup sees children of every frame
}

TEST_F(ThreePages, ContentBoundsCountOnlyPresentChildren) {
  update->setPosition(200, 300);
  menu->gotoAndStop(1);
  // Only the 10 by 10 title counts here; update is absent, so its place at 200 does not widen the
  // menu.
  EXPECT_DOUBLE_EQ(menu->width(), 10);
  menu->gotoAndStop(2);
  EXPECT_DOUBLE_EQ(menu->width(), 300);  // 0..10 and 200..300
  // From the title's top at 0 to the button's bottom at 300 + 50.
  EXPECT_DOUBLE_EQ(menu->height(), 350);
}

TEST(ElementTree, LookupByPathAndFullPath) {
  auto main = Element::create("main_mc");
  auto view = Element::create("view_mc");
  auto movie = Element::create("movie_mc");
  auto zoom = Element::create("zoom_mc");
  movie->addChild(zoom);
  view->addChild(movie);
  main->addChild(view);
  EXPECT_EQ(main->find("view_mc.movie_mc.zoom_mc"), zoom.get());
  // A step must match a whole name, so "zoom" does not find zoom_mc. An empty step or an empty
  // path finds nothing.
  EXPECT_EQ(main->find("view_mc.movie_mc.zoom"), nullptr);
  EXPECT_EQ(main->find("view_mc..zoom_mc"), nullptr);
  EXPECT_EQ(main->find(""), nullptr);
  EXPECT_EQ(zoom->path(), "main_mc.view_mc.movie_mc.zoom_mc");
}

TEST(ElementTree, AddingMovesAChildAndRefusesCycles) {
  auto a = Element::create("a");
  auto b = Element::create("b");
  auto c = Element::create("c");
  a->addChild(c);
  b->addChild(c);
  // Adding c to b also took it out of a, so a child has one parent at a time.
  EXPECT_EQ(c->parent(), b.get());
  EXPECT_TRUE(a->children().empty());
  b->addChild(a);
  a->addChild(b);  // b is a's parent: refused
  // The refused call changed nothing: b is still a root and a is still its child.
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(a->parent(), b.get());
}

TEST(ElementPlacement, WidthSetterScalesTheContent) {
  auto back = box("back_mc", 1080, 200);
  // The width is reached by scaling: 886 over content of 1080 gives about 0.82.
  back->setWidth(886);
  EXPECT_DOUBLE_EQ(back->scaleX(), 886.0 / 1080);
  EXPECT_DOUBLE_EQ(back->width(), 886);
  back->setRotation(90);
  // After a quarter turn the height of 200 lies along the x axis. The tolerance allows for
  // rounding in the rotation.
  EXPECT_NEAR(back->width(), 200, 1e-9);  // the rotated content as placed in the parent
  auto empty = Element::create("empty");
  empty->setWidth(50);  // nothing to scale
  EXPECT_DOUBLE_EQ(empty->scaleX(), 1);
}

TEST(ElementPlacement, GlobalAndLocalCoordinatesInvertEachOther) {
  auto root = Element::create("root");
  root->setPosition(40, 0);
  root->setScaleX(0.5);
  root->setScaleY(0.5);
  auto child = box("child", 10, 10);
  child->setPosition(100, 200);
  child->setRotation(30);
  root->addChild(child);
  const auto g = child->localToGlobal({5, 5});
  // Goes back through the parent's half scale and the child's rotation and position, so it must
  // end at (5, 5) again, but for rounding.
  const auto back = child->globalToLocal(g);
  EXPECT_NEAR(back.x, 5, 1e-9);
  EXPECT_NEAR(back.y, 5, 1e-9);
  // The child's own origin is not moved by its rotation: 40 from the root plus 100 * 0.5.
  EXPECT_DOUBLE_EQ(child->localToGlobal({0, 0}).x, 40 + 50);
}

TEST(Timeline, PlayingAdvancesOnTheStageClockAndLoops) {
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1080, 1920);
  auto spinner = Element::create("loading_mc");
  spinner->setFrames({Frame{}, Frame{}, Frame{}});
  // Starts playing before it is on the stage; adding it is enough to get the clock going, so the
  // first tick takes it from 2 to 3.
  spinner->gotoAndPlay(2);
  stage.root().addChild(spinner);
  const rt::TimeMs tick = 1000 / rt::display::Stage::kFrameRate;
  loop.advance(tick);
  EXPECT_EQ(spinner->currentFrame(), 3);
  loop.advance(tick);
  // One step past the last of 3 frames wraps round to 1.
  EXPECT_EQ(spinner->currentFrame(), 1);
  spinner->gotoAndStop(2);
  loop.advance(tick * 5);
  EXPECT_EQ(spinner->currentFrame(), 2);
  EXPECT_EQ(loop.pendingCount(), 0u);  // the clock stops once nothing plays
}

TEST(Timeline, PlayingChildPausesWhileItsFrameIsAwayAndPlaysOnWhenBack) {
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1080, 1920);
  auto menu = Element::create("menu_mc");
  menu->setFrames({Frame{}, Frame{}});
  auto spinner = Element::create("loading_mc");
  spinner->setFrames({Frame{}, Frame{}, Frame{}});
  menu->addChild(spinner, {1});
  stage.root().addChild(menu);
  spinner->play();
  const rt::TimeMs tick = 1000 / rt::display::Stage::kFrameRate;
  menu->gotoAndStop(2);
  // A running spinner would have gone 1, 2, 3, 1, 2 in four ticks; being absent, it stays on 1.
  loop.advance(tick * 4);
  EXPECT_EQ(spinner->currentFrame(), 1);
  menu->gotoAndStop(1);
  loop.advance(tick);
  // No play() was needed on return, and the missed ticks are not made up: one tick, one frame.
  EXPECT_EQ(spinner->currentFrame(), 2);
}

}  // namespace
