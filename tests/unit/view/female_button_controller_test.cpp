// The performer screen's control panel on the shipped design: the press convention of her
// buttons, the start panel, the logout button's two states, the chat input box and the
// partner's video window.

#include "app/view/female/female_button_controller_ap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_source.h"
#include "runtime/display/stage.h"
#include "performer_stay_record.h"

namespace {

using app::performer::BroadcastStatus;

// Plays pointer and key events on a stage holding the shipped design, then reads the outcome from
// the counters in the stay record and from the frames, sizes and positions of the elements. SetUp
// loads main.json, selects the frame, builds the controller over pview_mc and calls addFrame2,
// after which a test may tap. The stay record and the dialog hooks stay in the fixture, so a test
// can change them midway and the next tap meets the new value. Without LUMO_SOURCE_DIR the setup
// fails before anything is built.
struct FemaleButtonsTest : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1920, 1080};
  rt::display::Element::Ptr main;
  performer_screen_test::StayRecord stay;
  app::PerformerDialogHooks dialogs;
  int logoutQuestions = 0;
  std::unique_ptr<app::FemaleButtonControllerAp> buttons;

  void SetUp() override {
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "LUMO_SOURCE_DIR names the source tree";
    rt::display::DesignDirectory folder(std::string(source) + "/design");
    rt::display::DesignLoader loader(folder);
    auto loaded = loader.load("main.json", app::FemaleButtonControllerAp::needs());
    ASSERT_TRUE(loaded) << loaded.error().describe();
    main = *loaded;
    stage.root().addChild(main);
    // The frame is selected before pview_mc is looked up, so the controller is built over the
    // elements of frame 3.
    main->gotoAndStop(3);
    dialogs.viewLogout = [this] { ++logoutQuestions; };
    buttons = std::make_unique<app::FemaleButtonControllerAp>(*main->find("pview_mc"), stay, dialogs,
                                                              app::FemaleScreenActions{.nextFontSize = {}, .toggleWidth = {}});
    buttons->addFrame2();
  }

  rt::display::Element& el(const std::string& path) { return *main->find("pview_mc." + path); }
  rt::display::Point centreOf(const rt::display::Element& e) {
    const auto b = e.localBounds();
    return e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  }
  // Runs the loop after the event, so that work it queued is done before the test looks; move and
  // up do the same.
  void down(rt::display::Point p) { stage.pointerDown(p), loop.runPending(); }
  void move(rt::display::Point p) { stage.pointerMove(p), loop.runPending(); }
  void up(rt::display::Point p) { stage.pointerUp(p), loop.runPending(); }
  void tap(const std::string& path) {
    const auto p = centreOf(el(path));
    down(p);
    up(p);
  }
};

TEST_F(FemaleButtonsTest, StartActsOnlyOnAReleaseOnItAndTheWaitingBoxToggles) {
  const auto at = centreOf(el("start_mc.start_bt"));
  down(at);
  EXPECT_EQ(el("start_mc.start_bt").currentFrame(), 2);
  // Still pressed, the pointer goes 400 pixels down and is released there, off the button, so no
  // start may be counted.
  move({at.x, at.y + 400});
  up({at.x, at.y + 400});
  EXPECT_EQ(stay.starts, 0);
  EXPECT_FALSE(buttons->waitTicked());
  tap("start_mc.wait_ch");
  EXPECT_TRUE(buttons->waitTicked());
  tap("start_mc.start_bt");
  EXPECT_EQ(stay.starts, 1);
  EXPECT_EQ(el("start_mc.start_bt").currentFrame(), 1);
}

TEST_F(FemaleButtonsTest, TheLogoutButtonTakesABreakOnAirAndAsksForTheLogoutOtherwise) {
  buttons->setLogoutState(true);
  tap("logout_bt");
  EXPECT_EQ(stay.rests, 1);
  EXPECT_EQ(logoutQuestions, 0);
  buttons->setLogoutState(false);
  tap("logout_bt");
  EXPECT_EQ(logoutQuestions, 1);
  EXPECT_EQ(stay.logouts, 0) << "the dialog asks first";
  // Cleared after the controller was built, yet the next tap must notice it: the controller has to
  // read the fixture's hooks at the time of the tap, not a copy taken earlier.
  dialogs.viewLogout = nullptr;
  tap("logout_bt");
  EXPECT_EQ(stay.logouts, 1) << "without a dialog she logs out at once";
}

TEST_F(FemaleButtonsTest, TheInputBoxOpensOnlyWhileChattingAndEnterSendsTheLine) {
  tap("speak_bt");
  EXPECT_FALSE(el("speak_mc").visible()) << "on a break";
  stay.shown = BroadcastStatus::Chatting;
  tap("speak_bt");
  ASSERT_TRUE(el("speak_mc").visible());
  auto& field = *main->find<rt::display::TextField>("pview_mc.speak_mc.speak_txt");
  EXPECT_EQ(stage.focus(), &field);
  stage.textInput("こんばんは");
  stage.keyDown(rt::display::Key::Enter);
  loop.runPending();
  EXPECT_EQ(stay.lines, std::vector<std::string>{"こんばんは"});
  EXPECT_EQ(field.text(), "");
}

TEST_F(FemaleButtonsTest, ATapOnThePartnersVideoMovesTheFilterOnADragOnlyMovesTheWindow) {
  auto& window = el("maleVideo_mc");
  window.setVisible(true);
  buttons->setMemberFrame();
  const auto at = centreOf(window);
  down(at);
  // Ten pixels on both axes still count as a tap, while the sixteen on one axis below count as a
  // drag, so the limit lies between these two movements.
  move({at.x + 10, at.y + 10});
  up({at.x + 10, at.y + 10});
  EXPECT_EQ(stay.filterTaps, 1);
  // Read after the tap, so the later comparison measures the sixteen pixels of the drag alone.
  const double x = window.x();
  down(at);
  move({at.x + 16, at.y});
  up({at.x + 16, at.y});
  EXPECT_EQ(stay.filterTaps, 1);
  EXPECT_EQ(window.x(), x + 16);
  buttons->removeMemberFrame();
  tap("maleVideo_mc");
  EXPECT_EQ(stay.filterTaps, 1);
}

TEST_F(FemaleButtonsTest, TheRotateButtonTurnsThePartnersVideoAQuarterEachTime) {
  el("start_mc").setVisible(false);  // on air: the start panel is gone
  el("rot_bt").setVisible(true);
  tap("rot_bt");
  EXPECT_EQ(el("maleVideo_mc.maleVideo").width(), 240);
  EXPECT_EQ(el("maleVideo_mc.maleVideo").height(), 320);
  EXPECT_EQ(el("maleVideo_mc.frame").currentFrame(), 2) << "the frame's upright look";
  EXPECT_EQ(el("maleVideo_mc").rotation(), 90);
  // One turn was made above; three more complete the circle, 4 x 90 = 360, so rotation reads 0 and
  // the 320 by 240 size returns.
  for (int i = 0; i < 3; ++i) tap("rot_bt");
  EXPECT_EQ(el("maleVideo_mc").rotation(), 0);
  EXPECT_EQ(el("maleVideo_mc.maleVideo").width(), 320);
  EXPECT_EQ(el("maleVideo_mc.frame").currentFrame(), 1);
}

}  // namespace
