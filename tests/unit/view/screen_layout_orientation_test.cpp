// The member chat screen's portrait and landscape layouts on the shipped design.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/view/screen_layout.h"
#include "chat_screen_fixture.h"

namespace {

// Turns a simulated phone by resizing the stage, then checks where the layout puts the chat
// screen's parts and which hooks it calls. The hooks append to one list, so their order can be
// checked, and `twoShot` is read at the moment the layout asks for it. start() must come first: it
// sets the video shape and switches following on. turn() then clears the list and leaves the
// layout to react to the stage's new size by itself. Expected places are in the root's design
// units, which equal pixels at root scale 1.
struct ChatLayout : ChatScreenFixture {
  std::unique_ptr<app::ScreenLayout> owned;
  std::vector<std::string> hooks;
  bool twoShot = false;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    owned = std::make_unique<app::ScreenLayout>(stage, *main);
    layout().setChatHooks({.twoShotEstablished = [this] { return twoShot; },
                         .rotateOwnVideo = [this](bool portrait) { hooks.push_back(portrait ? "rotate:portrait" : "rotate:landscape"); },
                         .resetZoom = [this] { hooks.push_back("resetZoom"); },
                         .initZoomBase =
                             [this](double sx, double sy, double y) {
                               hooks.push_back("zoomBase:" + std::to_string(sx) + "," + std::to_string(sy) + "," +
                                               std::to_string(y));
                             },
                         .scrollCommentsToEnd = [this] { hooks.push_back("commentsToEnd"); },
                         .panels = {.isView = {},
                                    .close = [this](std::string_view p) { hooks.push_back("close:" + std::string(p)); },
                                    .closeDiaWeb = [this] { hooks.push_back("closeDia"); },
                                    .openLogoutConfirmation = {}}});
  }
  // A phone of `w` x `h` pixels fitted at start-up, then turned to `turnedW` x `turnedH`.
  app::ScreenLayout& layout() { return *owned; }
  // This resize happens before following is switched on, so the first layout is asked for by hand
  // at the end. The video shape is set before that call because the layout depends on it.
  void start(int w, int h, bool wide) {
    stage.resize(w, h);
    loop.runPending();
    layout().resizeTop();
    layout().setWide(wide);
    layout().followOrientation(true);
    layout().onOrientationChange();
  }
  // Clearing before the resize leaves in `hooks` just what this turn caused.
  void turn(int w, int h) {
    hooks.clear();
    stage.resize(w, h);
    loop.runPending();
  }
  // False as soon as one of the five is hidden, so a false result does not mean that they all are.
  bool portraitBarsShown() {
    for (const char* name : {"header_mc", "status_mc", "performerName_txt", "point_mc", "report_bt"})
      if (!el(name).visible()) return false;
    return true;
  }
};

struct OrientationCase {
  const char* name;
  int w, h;
  int orient;
  friend void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }
};
class OrientationDecision : public ChatLayout, public ::testing::WithParamInterface<OrientationCase> {};

TEST_P(OrientationDecision, NarrowerThanTallIsPortraitAnythingElseLandscape) {
  const auto& c = GetParam();
  start(1080, 1920, true);
  turn(c.w, c.h);
  EXPECT_EQ(layout().isOrient(), c.orient);
  EXPECT_EQ(portraitBarsShown(), c.orient == 0);
  EXPECT_EQ(el("fullCover_mc").visible(), c.orient == 1);
}

// The last two rows sit on either side of the limit: 1200 is not narrower than 1200, so it counts
// as landscape (1), while 1199 is narrower and stays portrait (0).
INSTANTIATE_TEST_SUITE_P(Table, OrientationDecision,
                         ::testing::Values(OrientationCase{"Portrait", 1080, 1920, 0},
                                           OrientationCase{"Landscape", 1920, 1080, 1},
                                           OrientationCase{"SquareIsLandscape", 1200, 1200, 1},
                                           OrientationCase{"OneUnitNarrower", 1199, 1200, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatLayout, WideVideoInLandscapeFillsTheStageWidth) {
  start(1080, 2340, true);  // root at scale 1: design units are pixels
  turn(2340, 1080);
  auto& video = el("movie_mc.video_mc");
  EXPECT_DOUBLE_EQ(video.width(), 2340);
  // 16:9 at full width: 2340 * 9 / 16 = 1316.25, which is 236.25 more than the screen's height of
  // 1080.
  EXPECT_DOUBLE_EQ(video.height(), 1316.25);
  EXPECT_DOUBLE_EQ(video.x(), -1170);
  EXPECT_DOUBLE_EQ(el("movie_mc.zoom_mc").width(), 2340);
  // 270 units in from the video's right edge: 1170 - 270 = 900. Portrait keeps the same distance:
  // 540 - 270 = 270.
  EXPECT_DOUBLE_EQ(el("movie_mc.logo_mc").x(), 900);
  EXPECT_DOUBLE_EQ(el("movie_mc.zoomCur").x(), -1170);
  EXPECT_DOUBLE_EQ(el("movie_mc.zoomCur").y(), 50);
  EXPECT_DOUBLE_EQ(el("movie_mc").y(), 0);
  EXPECT_DOUBLE_EQ(main->x(), 1170);
  // The background covers the whole turned screen.
  EXPECT_DOUBLE_EQ(el("back_mc").x(), 0);
  EXPECT_DOUBLE_EQ(el("back_mc").width(), 2340);
  // Comparing the whole list fixes the order and rules out extra calls, such as a rotation without
  // a two-shot. The zoom base is the video's size over 1080 x 810: 2340 / 1080 = 2.166667 and
  // 1316.25 / 810 = 1.625.
  EXPECT_EQ(hooks, (std::vector<std::string>{"closeDia", "commentsToEnd", "resetZoom", "close:menu", "close:point", "close:present",
                                             "close:shot", "close:template", "close:report",
                                             "zoomBase:2.166667,1.625000,0.000000"}));
}

TEST_F(ChatLayout, FourByThreeVideoInLandscapeFillsTheStageHeight) {
  start(1080, 2340, false);
  turn(2340, 1080);
  EXPECT_DOUBLE_EQ(el("movie_mc").height(), 1080);
  // 1080 * 4 / 3 = 1440, so 900 of the 2340 pixels across stay uncovered by the video.
  EXPECT_DOUBLE_EQ(el("movie_mc").width(), 1440);
  EXPECT_DOUBLE_EQ(el("movie_mc.video_mc").y(), 0);
  EXPECT_DOUBLE_EQ(el("movie_mc.logo_mc").y(), 20);
  EXPECT_DOUBLE_EQ(el("movie_mc").x(), 0);
}

struct PortraitCase {
  const char* name;
  bool wide;
  // At a width of 1080, 16:9 gives a height of 607.5 and 4:3 gives 810. The wide video starts at
  // 810 - 607.5 = 202.5, so both shapes end at 810.
  double videoY, videoH;
  friend void PrintTo(const PortraitCase& c, std::ostream* os) { *os << c.name; }
};
class PortraitAfterLandscape : public ChatLayout, public ::testing::WithParamInterface<PortraitCase> {};

TEST_P(PortraitAfterLandscape, TurningBackRestoresThePortraitPlaces) {
  const auto& c = GetParam();
  start(1536, 2048, c.wide);  // root 1152 x 2048 at x 192
  turn(2048, 1536);
  // Set between the two turns, so that the way back is the one that has to rotate the member's own
  // video.
  twoShot = true;
  turn(1536, 2048);
  EXPECT_EQ(hooks.front(), "rotate:portrait");
  for (const char* path : {"movie_mc.video_mc", "movie_mc.zoom_mc"}) {
    EXPECT_DOUBLE_EQ(el(path).x(), -540) << path;
    EXPECT_DOUBLE_EQ(el(path).y(), c.videoY) << path;
    EXPECT_DOUBLE_EQ(el(path).width(), 1080) << path;
    EXPECT_DOUBLE_EQ(el(path).height(), c.videoH) << path;
  }
  // A scale left over from landscape would stretch everything inside the clip, even with the right
  // sizes set on its children.
  EXPECT_DOUBLE_EQ(el("movie_mc").scaleX(), 1);
  EXPECT_DOUBLE_EQ(el("movie_mc").scaleY(), 1);
  EXPECT_DOUBLE_EQ(el("movie_mc").x(), 540);
  EXPECT_DOUBLE_EQ(el("movie_mc").y(), 90);
  EXPECT_DOUBLE_EQ(el("movie_mc.logo_mc").x(), 270);
  EXPECT_DOUBLE_EQ(el("movie_mc.logo_mc").y(), 726);
  EXPECT_DOUBLE_EQ(el("movie_mc.zoomCur").x(), -520);
  EXPECT_DOUBLE_EQ(el("movie_mc.zoomCur").y(), 20);
  EXPECT_DOUBLE_EQ(el("movie_mc.maleVideo_mc").x(), 211);
  EXPECT_DOUBLE_EQ(el("movie_mc.maleVideo_mc").y(), 475);
  EXPECT_DOUBLE_EQ(main->x(), 192);
  EXPECT_DOUBLE_EQ(el("back_mc").x(), 540);
  // The root's scale is 2048 / 1920 = 1.0667, so 1440 units make 1536 pixels, the full screen
  // width. The centre lands on 192 + 540 * 1.0667 = 768, the middle of the screen.
  EXPECT_DOUBLE_EQ(el("back_mc").width(), 1440);
  EXPECT_FALSE(el("fullCover_mc").visible());
  EXPECT_TRUE(portraitBarsShown());
}

INSTANTIATE_TEST_SUITE_P(Table, PortraitAfterLandscape,
                         ::testing::Values(PortraitCase{"Wide", true, 202.5, 607.5}, PortraitCase{"FourByThree", false, 0, 810}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatLayout, LandscapeClosesTheKeyboardAndTheDiamondPage) {
  start(1080, 1920, true);
  stage.setFocus(main->find<rt::display::TextField>("view_mc.footer_mc.speak_mc.speak_txt"));
  stage.requestSoftKeyboard();
  turn(1920, 1080);
  EXPECT_EQ(stage.focus(), nullptr);
  EXPECT_FALSE(stage.softKeyboardOpen());
  EXPECT_EQ(hooks.front(), "closeDia");
}

TEST_F(ChatLayout, AStageWithoutSizeIsIgnoredAndChatEndStopsFollowing) {
  start(1080, 1920, true);
  // Zero is not narrower than zero, so by the plain comparison this would be landscape. The empty
  // list shows that the size is refused before any hook runs.
  turn(0, 0);
  EXPECT_TRUE(hooks.empty());
  EXPECT_EQ(layout().isOrient(), 0);
  layout().followOrientation(false);
  turn(1920, 1080);
  EXPECT_EQ(layout().isOrient(), 0);
}

TEST_F(ChatLayout, PortraitOffTheChatScreenOnlyTurnsTheOwnVideo) {
  start(1080, 1920, true);
  main->gotoAndStop(1);
  twoShot = true;
  // Hidden by hand, so that a layout which went on to restore the portrait bars would show it
  // again and fail the last check.
  el("header_mc").setVisible(false);
  hooks.clear();
  layout().changePortrait();
  EXPECT_EQ(hooks, std::vector<std::string>{"rotate:portrait"});
  EXPECT_FALSE(el("header_mc").visible());
}

}  // namespace
