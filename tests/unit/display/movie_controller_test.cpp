/*
 * Tests the button behaviour of MovieController, in which the frame an element shows is also its
 * state. The table calls the frame handlers directly with an event made by hand. The Tap tests
 * wire handlers to a button on a stage and send pointer input through the virtual loop, so that
 * press, leave and release arrive as real events. They then compare the current frame and what the
 * release action recorded.
 */
#include "app/movie_controller.h"

#include <gtest/gtest.h>

#include <ostream>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/stage.h"

namespace {

using app::MovieController;
using rt::display::Element;
using rt::display::Event;
using rt::display::EventType;
using rt::display::Frame;

// Each frame has the same 200 by 100 box in its own shade of grey, so changing the frame never
// changes where the button can be hit.
Element::Ptr button(const std::string& name, int frames) {
  auto e = Element::create(name);
  std::vector<Frame> fs;
  for (int i = 0; i < frames; ++i)
    fs.push_back(Frame{"", {rt::display::RectArt{{0, 0, 200, 100}, 0, {rt::display::Color::rgb(0x101010u * static_cast<unsigned>(i + 1)), {}, 0}}}});
  e->setFrames(std::move(fs));
  return e;
}

struct Step {
  const char* op;
  void (*apply)(Event&);
  int from;
  int to;  // frame afterwards when enabled; a disabled element always stays on `from`
  friend std::ostream& operator<<(std::ostream& os, const Step& s) {
    return os << s.op << " " << s.from << "->" << s.to;
  }
};

class FrameTable : public ::testing::TestWithParam<Step> {};

// The event carries only a type and a current target, and the type is PointerDown for every row,
// so the outcome depends on the frame and the enabled state. Six frames are enough for the highest
// row, 5 to 6.
TEST_P(FrameTable, EnabledElementMovesDisabledStays) {
  for (bool enabled : {true, false}) {
    auto e = button("b", 6);
    e->gotoAndStop(GetParam().from);
    e->setEnabled(enabled);
    Event ev(EventType::PointerDown);
    ev.currentTarget = e.get();
    GetParam().apply(ev);
    EXPECT_EQ(e->currentFrame(), enabled ? GetParam().to : GetParam().from) << (enabled ? "enabled" : "disabled");
  }
}

// The plain handlers go to their frame from wherever the element is. The Select ones leave frame 3
// alone. The Select4 ones work in pairs, (1, 2), (3, 4) and (5, 6): pressing takes the odd frame
// to the even one, releasing takes it back, and an element already on the wanted side stays.
INSTANTIATE_TEST_SUITE_P(
    PressLook, FrameTable,
    ::testing::Values(Step{"goStop1", MovieController::goStop1, 2, 1}, Step{"goStop2", MovieController::goStop2, 1, 2},
                      Step{"goStop3", MovieController::goStop3, 1, 3}, Step{"goStop4", MovieController::goStop4, 6, 4},
                      Step{"goStop2Select", MovieController::goStop2Select, 1, 2},
                      Step{"goStop2Select", MovieController::goStop2Select, 3, 3},
                      Step{"goStop1Select", MovieController::goStop1Select, 2, 1},
                      Step{"goStop1Select", MovieController::goStop1Select, 3, 3},
                      Step{"goStop2Select4", MovieController::goStop2Select4, 1, 2},
                      Step{"goStop2Select4", MovieController::goStop2Select4, 3, 4},
                      Step{"goStop2Select4", MovieController::goStop2Select4, 5, 6},
                      Step{"goStop2Select4", MovieController::goStop2Select4, 2, 2},
                      Step{"goStop2Select4", MovieController::goStop2Select4, 4, 4},
                      Step{"goStop1Select4", MovieController::goStop1Select4, 2, 1},
                      Step{"goStop1Select4", MovieController::goStop1Select4, 4, 3},
                      Step{"goStop1Select4", MovieController::goStop1Select4, 6, 5},
                      Step{"goStop1Select4", MovieController::goStop1Select4, 3, 3},
                      Step{"goStopOver", MovieController::goStopOver, 1, 2},
                      Step{"goStopOver", MovieController::goStopOver, 3, 3},
                      Step{"goStopOut", MovieController::goStopOut, 2, 1},
                      Step{"goStopOut", MovieController::goStopOut, 4, 4}));

// A button on a stage, driven by pointer input as a finger would.
struct Tap : ::testing::Test {
  // The loop is declared before the stage because the stage is constructed with it, and members
  // are built in this order and destroyed in reverse.
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  Element::Ptr back = button("back_mc", 1);
  Element::Ptr shot = button("shot_bt", 2);
  int acted = 0;
  int frameSeenByAction = 0;
  void SetUp() override {
    // The 200 by 100 box becomes 2000 by 2000 and covers the whole stage, so a pointer that slides
    // off the button still lands on an element.
    back->setScaleX(10);
    back->setScaleY(20);
    shot->setPosition(100, 100);
    stage.root().addChild(back);
    stage.root().addChild(shot);
    MovieController::addPressLook(*shot);
    // Keeps the frame at the moment of the action, since the frame after the release would not
    // tell whether the reset came before or after it.
    MovieController::onRelease(*shot, [this] {
      ++acted;
      frameSeenByAction = shot->currentFrame();
    });
  }
  // The stage only queues input. Running the loop here makes the effects visible as soon as the
  // helper returns.
  void down(double x, double y) { stage.pointerDown({x, y}), loop.runPending(); }
  void move(double x, double y) { stage.pointerMove({x, y}), loop.runPending(); }
  void up(double x, double y) { stage.pointerUp({x, y}), loop.runPending(); }
};

TEST_F(Tap, PressShowsFrameTwoAndReleaseActsAfterGoingBackToIdle) {
  down(150, 150);
  EXPECT_EQ(shot->currentFrame(), 2);
  up(150, 150);
  EXPECT_EQ(acted, 1);
  EXPECT_EQ(frameSeenByAction, 1);
}

// Leaving puts the button back on frame 1 and coming back does not press it again. The release
// then finds no pressed look, which the action needs by default.
TEST_F(Tap, SlidingOffAndBackThenReleasingDoesNothing) {
  down(150, 150);
  move(700, 700);
  EXPECT_EQ(shot->currentFrame(), 1);
  move(150, 150);
  up(150, 150);
  EXPECT_EQ(acted, 0);
}

TEST_F(Tap, ReleaseWithoutPressDoesNothingAndDisabledButtonsNeverAct) {
  up(150, 150);
  EXPECT_EQ(acted, 0);
  shot->setEnabled(false);
  down(150, 150);
  EXPECT_EQ(shot->currentFrame(), 1);
  up(150, 150);
  EXPECT_EQ(acted, 0);
}

// SetUp has wired the button once already; the second wiring replaces the first, or the count
// would be 2.
TEST_F(Tap, WiringTwiceActsOnce) {
  MovieController::addPressLook(*shot);
  MovieController::onRelease(*shot, [this] { ++acted; });
  down(150, 150);
  up(150, 150);
  EXPECT_EQ(acted, 1);
}

TEST_F(Tap, AnyReleaseActsWithoutThePressedLook) {
  MovieController::onRelease(*shot, [this] { ++acted; }, MovieController::ActsOn::AnyRelease);
  up(150, 150);
  EXPECT_EQ(acted, 1);
}

// Frames 3 and 4 form the idle and pressed look of the second pair, so leaving must return to 3,
// not to 1. With Reset::Keep the action still sees the pressed frame 4.
TEST_F(Tap, PairedLooksPressAndLeaveWithinTheirState) {
  auto logout = button("logout_bt", 4);
  logout->setPosition(500, 100);
  logout->gotoAndStop(3);  // the break state
  stage.root().addChild(logout);
  int seen = 0;
  MovieController::addPressLook(*logout, MovieController::Looks::Paired);
  MovieController::onRelease(*logout, [&] { seen = logout->currentFrame(); }, MovieController::ActsOn::PressedLook,
                             MovieController::Reset::Keep, MovieController::Looks::Paired);
  down(550, 150);
  EXPECT_EQ(logout->currentFrame(), 4);
  move(900, 900);
  EXPECT_EQ(logout->currentFrame(), 3);
  down(550, 150);
  up(550, 150);
  EXPECT_EQ(seen, 4);
}

TEST_F(Tap, HoverLookComesAndGoesWithAddAndRemove) {
  MovieController::addMCEvent(*shot);
  EXPECT_TRUE(shot->buttonMode());
  move(150, 150);
  EXPECT_EQ(shot->currentFrame(), 2);
  move(700, 700);
  EXPECT_EQ(shot->currentFrame(), 1);
  MovieController::removeMCEvent(*shot);
  // The pointer enters the button again, but with the hover listeners gone the frame stays at 1.
  move(150, 150);
  EXPECT_EQ(shot->currentFrame(), 1);
}

}  // namespace
