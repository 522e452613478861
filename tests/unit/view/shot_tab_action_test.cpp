// The two-person panel on the shipped chat screen: its pages, what OK asks for in each
// state, its hiding (not closing) during a two-shot, and the member's own camera view.

#include "app/view/male/shot_tab_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "chat_screen_fixture.h"

namespace {

using app::ShotTabAction;

// Drives the two-person panel by taps and direct calls and checks its page, its visibility and the
// requests it sends out. The fixture answers the panel's questions from `peeping` and
// `established`, which are read when asked, and writes its requests to `calls` in order. A frame
// source without an image is enough here, because the camera tests compare which source is
// attached and not what it draws. Two states must be kept apart: whether the panel is shown, and
// isView(), which stays true through a two-shot while the panel is hidden.
struct StillPicture final : rt::display::FrameSource {
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return nullptr; }
  void setFrameListener(std::function<void()>) override {}
};

struct ShotTabActionTest : ChatScreenFixture {
  bool peeping = false, established = false;
  // Counted apart from `calls`, so that opening a page does not disturb the exact lists compared
  // there.
  int othersClosed = 0;
  std::vector<std::string> calls;
  std::unique_ptr<ShotTabAction> shot;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    shot = std::make_unique<ShotTabAction>(
        *main->find("view_mc"),
        app::ShotTabOutcomes{.peeping = [this] { return peeping; },
                             .established = [this] { return established; },
                             .ask2shot = [this](bool guide) { calls.push_back(guide ? "ask:guide" : "ask"); },
                             .changeChatStatus = [this] { calls.push_back("party"); },
                             .endTwoShot = [this] { calls.push_back("end"); },
                             .closeOtherPanels = [this] { ++othersClosed; },
                             .turnCamera = [this](bool portrait) { calls.push_back(portrait ? "portrait" : "landscape"); }});
  }
  rt::display::Element& panel() { return el("shotTab"); }
  rt::display::Element& own() { return el("movie_mc.maleVideo_mc"); }
  // The picture inside the box that own() returns: the box is what gets placed and dragged, the
  // picture is what gets mirrored.
  rt::display::VideoSurface& ownVideo() { return *main->find<rt::display::VideoSurface>("view_mc.movie_mc.maleVideo_mc.maleVideo"); }
};

TEST_F(ShotTabActionTest, EachKindOpensItsPageOnTopAndTheWaitingPageHasNoButtons) {
  const std::pair<std::string_view, int> cases[] = {{ShotTabAction::TAB_SHOT, 1},
                                                    {ShotTabAction::TAB_PARTY, 2},
                                                    {ShotTabAction::TAB_WAITING, 3},
                                                    {ShotTabAction::TAB_SHOT_GUIDE, 4},
                                                    {ShotTabAction::TAB_SHOT_RETRY, 5}};
  for (const auto& [kind, frame] : cases) {
    // Pages are opened one over another without closing, so each call has to switch the frame and
    // bring the panel to the end of the child list, where it is drawn on top.
    shot->addTab(kind);
    EXPECT_TRUE(shot->isView()) << kind;
    EXPECT_TRUE(panel().shown()) << kind;
    EXPECT_EQ(panel().currentFrame(), frame) << kind;
    EXPECT_EQ(main->find("view_mc")->children().back().get(), &panel()) << kind;
    for (const char* button : {"shotTab.ok_bt", "shotTab.cancel_bt", "shotTab.batu_bt"})
      EXPECT_EQ(el(button).shown(), frame != 3) << kind << " " << button;
  }
  // One call for each of the five openings, even though the panel was already open for the last
  // four.
  EXPECT_EQ(othersClosed, 5);
}

TEST_F(ShotTabActionTest, InLandscapeThePanelShowsInTheMiddleOfTheScreen) {
  // A retry page may come while the phone is turned.
  stage.resize(1920, 1080);
  loop.runPending();
  shot->addTab(ShotTabAction::TAB_SHOT_RETRY);
  // The corners are converted to stage pixels because the root is scaled and moved in landscape,
  // so the panel's own x and y would not show whether it is on the screen.
  const auto bounds = panel().localBounds();
  const auto topLeft = panel().localToGlobal({bounds.x, bounds.y});
  const auto bottomRight = panel().localToGlobal({bounds.x + bounds.width, bounds.y + bounds.height});
  EXPECT_GE(topLeft.x, 0);
  EXPECT_GE(topLeft.y, 0);
  EXPECT_LE(bottomRight.x, 1920);
  EXPECT_LE(bottomRight.y, 1080);
  EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, 960, 1);
  stage.resize(1080, 1920);
  loop.runPending();
  // The place is worked out again on opening: this call must undo the landscape position, although
  // the panel was never closed in between.
  shot->addTab(ShotTabAction::TAB_SHOT);
  EXPECT_DOUBLE_EQ(panel().x(), 0);
  EXPECT_DOUBLE_EQ(panel().y(), 1086);
}

TEST_F(ShotTabActionTest, OkAsksForWhatTheMembersStateAllows) {
  struct Case {
    const char* name;
    std::vector<std::string_view> pages;  // opened in this order, OK on the last
    bool peeping, established;
    std::string call;
    bool open;  // the panel shows after OK
  };
  const Case cases[] = {
      {"offer", {ShotTabAction::TAB_SHOT}, false, false, "ask", true},
      {"invitation", {ShotTabAction::TAB_SHOT_GUIDE}, false, false, "ask:guide", true},
      {"retry of an invitation", {ShotTabAction::TAB_SHOT_GUIDE, ShotTabAction::TAB_WAITING, ShotTabAction::TAB_SHOT_RETRY},
       false, false, "ask:guide", true},
      {"retry of an offer", {ShotTabAction::TAB_SHOT, ShotTabAction::TAB_WAITING, ShotTabAction::TAB_SHOT_RETRY}, false,
       false, "ask", true},
      {"peeping", {ShotTabAction::TAB_SHOT}, true, false, "party", false},
      {"party page in a two-shot", {ShotTabAction::TAB_PARTY}, false, true, "end", false},
  };
  // `established` is cleared before remove(), since closing during a two-shot would only hide the
  // panel and carry its state into the next case. The case's own flags are set before its pages
  // open.
  for (const auto& c : cases) {
    established = false;
    shot->remove();
    calls.clear();
    peeping = c.peeping;
    established = c.established;
    for (auto page : c.pages) shot->addTab(page);
    tap("shotTab.ok_bt");
    // A retry repeats the kind of request that came before the waiting page: guide, waiting, retry
    // gives "ask:guide", while shot, waiting, retry gives "ask".
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << c.name;
    EXPECT_EQ(panel().shown(), c.open) << c.name;
    // In the last case the panel is hidden but the two-shot flag is still set, so false || true
    // expects isView() to hold.
    EXPECT_EQ(shot->isView(), c.open || c.established) << c.name;
  }
}

TEST_F(ShotTabActionTest, DuringATwoShotClosingOnlyHidesThePanel) {
  shot->addTab(ShotTabAction::TAB_SHOT);
  tap("shotTab.cancel_bt");
  EXPECT_FALSE(shot->isView());

  established = true;
  // No page is open at this point, yet isView() becomes true: the two-shot itself counts as the
  // view.
  shot->showEstablished(true);
  EXPECT_FALSE(panel().shown());
  EXPECT_TRUE(shot->isView());
  shot->addTab(ShotTabAction::TAB_PARTY);
  tap("shotTab.batu_bt");
  shot->UnInitialize();
  EXPECT_FALSE(panel().shown());
  EXPECT_TRUE(shot->isView());
  // The two-shot ended: now closing forgets it.
  established = false;
  shot->UnInitialize();
  EXPECT_FALSE(shot->isView());
}

TEST_F(ShotTabActionTest, HisOwnViewIsMirroredAndTurnsWithTheScreen) {
  established = true;
  shot->showEstablished(true);
  auto picture = std::make_shared<StillPicture>();
  shot->showOwnCamera(picture);
  EXPECT_TRUE(own().shown());
  EXPECT_EQ(ownVideo().source(), picture);

  struct Turn {
    std::string_view rotation;
    double width, height;
    int frame;
  };
  // Landscape comes first so that the loop ends in portrait, which the position checks and the
  // drag below rely on.
  for (const Turn& t : {Turn{ShotTabAction::ROT_LANDSCAPE, 320, 240, 2}, Turn{ShotTabAction::ROT_PORTRAIT, 240, 320, 1}}) {
    shot->videoRotate(t.rotation);
    EXPECT_DOUBLE_EQ(ownVideo().contentBounds().width, t.width) << t.rotation;
    EXPECT_DOUBLE_EQ(ownVideo().contentBounds().height, t.height) << t.rotation;
    EXPECT_EQ(el("movie_mc.maleVideo_mc.frame").currentFrame(), t.frame) << t.rotation;
    // Mirrored inside its box, which stays on the screen.
    EXPECT_DOUBLE_EQ(ownVideo().scaleX(), -1) << t.rotation;
    // A scale of -1 flips the picture to the left of its origin, from -320 to 0 in landscape.
    // Moving it right by its width brings it back to 0 to 320, inside the box.
    EXPECT_DOUBLE_EQ(ownVideo().x(), t.width) << t.rotation;
    const auto corner = own().localToGlobal({t.width, t.height});
    EXPECT_LE(corner.x, stage.width()) << t.rotation;
    EXPECT_LE(corner.y, stage.height()) << t.rotation;
  }
  // Two turns but three calls: the first "portrait" was sent before the loop, while the two-shot
  // and the camera were being set up.
  EXPECT_EQ(calls, (std::vector<std::string>{"portrait", "landscape", "portrait"}));
  EXPECT_DOUBLE_EQ(own().x(), ShotTabAction::PORTRAIT_X);
  EXPECT_DOUBLE_EQ(own().y(), ShotTabAction::PORTRAIT_Y);

  // Dragged by a finger, and left where the finger let go.
  const auto from = centreOf(own());
  down(from);
  move({from.x - 300, from.y + 100});
  up({from.x - 300, from.y + 100});
  // This move comes after the finger has lifted, so a drag that was not ended would carry the view
  // back and fail the checks below.
  move({from.x, from.y});
  EXPECT_NEAR(own().x(), ShotTabAction::PORTRAIT_X - 300, 1e-9);
  EXPECT_NEAR(own().y(), ShotTabAction::PORTRAIT_Y + 100, 1e-9);

  shot->showOwnCamera(nullptr);
  EXPECT_FALSE(own().shown());
  EXPECT_EQ(ownVideo().source(), nullptr);
  // Taking the camera away also drops the dragged place, so the box is back at its starting place.
  EXPECT_DOUBLE_EQ(own().x(), ShotTabAction::PORTRAIT_X);
  EXPECT_DOUBLE_EQ(own().y(), ShotTabAction::PORTRAIT_Y);
}

}  // namespace
