/*
 * Checks which areas of the stage are redrawn after elements change. A change to an attached
 * element marks the stage and notifies the listener, and collectChanges() returns the dirty region
 * and leaves the stage unchanged again. The tests repeat that cycle: collect to settle, change
 * something, collect and compare. An element also knows the bounds it was last drawn at, so its
 * old place is redrawn as well as its new one.
 */
#include <gtest/gtest.h>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/stage.h"
#include "runtime/display/text_field.h"

namespace {

using rt::display::Element;
using rt::display::Frame;
using rt::display::Rect;

// The rectangle starts at the element's own origin, so on the stage it covers exactly x, y, w, h
// until a parent is moved.
Element::Ptr box(const std::string& name, double x, double y, double w, double h) {
  auto e = Element::create(name);
  e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, w, h}, 0, {rt::display::Color::rgb(0x808080), {}, 0}}}}});
  e->setPosition(x, y);
  return e;
}

struct Tracking : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  Element::Ptr screen = Element::create("main_mc");
  Element::Ptr a = box("a", 100, 100, 100, 100);
  Element::Ptr b = box("b", 600, 600, 50, 50);
  int notices = 0;
  void SetUp() override {
    screen->addChild(a);
    screen->addChild(b);
    stage.root().addChild(screen);
    // Set once the tree is built, so the additions above are not counted and notices starts at 0
    // in the tests.
    stage.setChangeListener([this] { ++notices; });
    // Uses up the initial full redraw. Left in place, it would make every covers() check pass and
    // hide what a test's own change dirtied.
    const auto first = stage.collectChanges();
    ASSERT_EQ(first.bounds(), (Rect{0, 0, 1080, 1920}));  // the first drawing covers everything
  }
  // True only if one rectangle alone holds the whole area; two that cover it together do not
  // count.
  static bool covers(const rt::display::DirtyRegion& r, const Rect& area) {
    for (const auto& d : r.rects())
      if (d.intersected(area) == area) return true;
    return false;
  }
};

TEST_F(Tracking, NothingChangedMeansNothingToDraw) {
  EXPECT_FALSE(stage.hasChanges());
  a->setX(100);  // the same value is no change
  // Already on frame 1, so this is no change either.
  a->gotoAndStop(1);
  EXPECT_FALSE(stage.hasChanges());
  EXPECT_TRUE(stage.collectChanges().isEmpty());
  EXPECT_EQ(notices, 0);
}

TEST_F(Tracking, MovedElementDirtiesItsOldAndNewPlaceOnly) {
  a->setX(300);
  EXPECT_TRUE(stage.hasChanges());
  a->setY(120);
  EXPECT_EQ(notices, 1);  // one notice per drawing, however many changes
  const auto r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {100, 100, 100, 100}));
  EXPECT_TRUE(covers(r, {300, 120, 100, 100}));
  EXPECT_FALSE(r.intersects({600, 600, 50, 50}));
  // The limit is 28600: room for two 100 by 100 places with margins, but not for one rectangle
  // around both, which would be 300 * 120 = 36000.
  EXPECT_LT(r.area(), 2 * 110 * 130.0);
  EXPECT_FALSE(stage.hasChanges());
}

TEST_F(Tracking, ChangesInsideAMovedParentAreCoveredByTheParent) {
  auto inner = box("inner", 10, 10, 20, 20);
  a->addChild(inner);
  // Settles the added child, so the next region holds only the changes below.
  stage.collectChanges();
  screen->setX(50);
  inner->setAlpha(0.5);
  const auto r = stage.collectChanges();
  // b was not touched itself; moving its parent by 50 dirties it at both 600 and 650.
  EXPECT_TRUE(covers(r, {600, 600, 50, 50}));
  EXPECT_TRUE(covers(r, {650, 600, 50, 50}));
  // inner lies within a's box, so it does not widen a's bounds; they are just moved from x 100 to
  // 150.
  EXPECT_EQ(a->drawnBounds(), (Rect{150, 100, 100, 100}));
}

TEST_F(Tracking, HidingAndFrameChangesDirtyWhatWasShown) {
  b->setVisible(false);
  auto r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {600, 600, 50, 50}));
  EXPECT_TRUE(b->drawnBounds().isEmpty());
  b->setX(700);  // hidden: moving it draws nothing new, but the stage still looks
  r = stage.collectChanges();
  EXPECT_TRUE(r.isEmpty());
  b->setVisible(true);
  r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {700, 600, 50, 50}));
  // The old place was redrawn when b was hidden, so showing it again dirties only 700 to 750.
  EXPECT_FALSE(r.intersects({600, 600, 50, 50}));
}

TEST_F(Tracking, ChangesOfAMaskDirtyTheMaskedElement) {
  auto mask = box("zoom_mc", 100, 100, 50, 50);
  screen->addChild(mask);
  a->setMask(mask.get());
  stage.collectChanges();
  // a is 100 by 100, but its drawn bounds are cut to the 50 by 50 of the mask.
  EXPECT_EQ(a->drawnBounds(), (Rect{100, 100, 50, 50}));
  // Only the mask changes, from 50 to 100 wide, yet it is a that has to be redrawn.
  mask->setWidth(100);
  const auto r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {100, 100, 100, 50}));
  EXPECT_EQ(a->drawnBounds(), (Rect{100, 100, 100, 50}));
}

TEST_F(Tracking, RemovedElementsAreaIsRedrawnAndDetachedChangesAreQuiet) {
  auto taken = screen->removeChild(*b);
  auto r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {600, 600, 50, 50}));
  // Off the stage the new position is stored but marks nothing; it shows when the element is added
  // again, at x 10.
  taken->setX(10);
  EXPECT_FALSE(stage.hasChanges());
  screen->addChild(taken);
  r = stage.collectChanges();
  EXPECT_TRUE(covers(r, {10, 600, 50, 50}));
}

TEST_F(Tracking, ResizeRedrawsTheWholeStage) {
  stage.resize(1920, 1080);
  loop.runPending();
  EXPECT_EQ(stage.collectChanges().bounds(), (Rect{0, 0, 1920, 1080}));
}

TEST_F(Tracking, NewBackgroundColourRedrawsTheWholeStageOnce) {
  stage.setBackground(rt::display::Color::rgb(0x1B1830));
  EXPECT_EQ(stage.collectChanges().bounds(), (Rect{0, 0, 1080, 1920}));
  // The same colour again is no change, so no second full redraw follows.
  stage.setBackground(rt::display::Color::rgb(0x1B1830));
  EXPECT_FALSE(stage.hasChanges());
}

TEST_F(Tracking, ManySmallChangesStayWithinTheRectangleLimit) {
  std::vector<Element::Ptr> dots;
  for (int i = 0; i < 40; ++i) {
    // The dots are 5 wide and 20 apart on a diagonal, so no two touch. Keeping them apart would
    // take 40 rectangles; the region may merge them to stay within the limit but must still cover
    // each one.
    dots.push_back(box("dot" + std::to_string(i), 20.0 * i, 1000 + 20.0 * i, 5, 5));
    screen->addChild(dots.back());
  }
  stage.collectChanges();
  for (auto& d : dots) d->setAlpha(0.5);
  const auto r = stage.collectChanges();
  EXPECT_LE(r.rects().size(), rt::display::DirtyRegion::kMaxRects);
  for (auto& d : dots) EXPECT_TRUE(covers(r, d->drawnBounds()));
}

}  // namespace
