// The zoom of her picture on the shipped chat screen, laid out by the screen layout and
// tapped on the picture by element, on the virtual clock: the levels and their steps, the
// pan, the turn of the phone, and a zoom that ends with its chat.

#include "app/view/movie_zoom.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/view/screen_layout.h"
#include "chat_screen_fixture.h"

namespace {

using app::MovieZoom;

struct MovieZoomTest : ChatScreenFixture {
  std::unique_ptr<app::ScreenLayout> layout;
  std::unique_ptr<MovieZoom> zoom;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    layout = std::make_unique<app::ScreenLayout>(stage, *main);
    layout->resizeTop();
  }
  void TearDown() override { layout->followOrientation(false); }
  // A chat starts: a new zoom, hooked into the layout, then the layout for the screen.
  void startChat(bool wide) {
    layout->setWide(wide);
    zoom = std::make_unique<MovieZoom>(loop, *main, [this] { return layout->isWide(); });
    zoom->initialize();
    layout->setChatHooks({.twoShotEstablished = {},
                          .rotateOwnVideo = {},
                          .resetZoom = [this] { zoom->resetZoom(); },
                          .initZoomBase = [this](double sx, double sy, double y) { zoom->initScale(sx, sy, y); },
                          .scrollCommentsToEnd = {},
                          .panels = {}});
    layout->followOrientation(true);
    layout->onOrientationChange();
  }
  rt::display::Element& video() { return el("movie_mc.video_mc"); }
  void tapPicture() { tap("movie_mc.zoom_mc"); }
  // Runs the step timer until it stops by itself (at most 2 s); the number of steps.
  int steps() {
    const double before = video().scaleX();
    int n = 0;
    double last = before;
    for (int t = 0; t < 100 && zoom->stepping(); ++t) {
      loop.advance(MovieZoom::STEP_MS);
      if (video().scaleX() != last) ++n;
      last = video().scaleX();
    }
    EXPECT_FALSE(zoom->stepping());
    return n;
  }
};

TEST_F(MovieZoomTest, TapsStepThroughMediumAndLargeInSmallStepsAndBackToNormalAtOnceForAWidePicture) {
  startChat(true);
  EXPECT_DOUBLE_EQ(video().scaleY(), 0.75);
  tapPicture();
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_M);
  EXPECT_EQ(el("movie_mc.zoomCur").currentFrame(), 2);
  EXPECT_EQ(steps(), 10);
  EXPECT_NEAR(video().scaleX(), 1.5, 1e-9);
  EXPECT_NEAR(video().scaleY(), 1.25, 1e-9);  // both by the same step
  tapPicture();
  EXPECT_EQ(el("movie_mc.zoomCur").currentFrame(), 3);
  EXPECT_EQ(steps(), 10);
  EXPECT_NEAR(video().scaleX(), 2.0, 1e-9);
  tapPicture();
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_S);
  EXPECT_EQ(el("movie_mc.zoomCur").currentFrame(), 1);
  EXPECT_FALSE(zoom->stepping());
  EXPECT_DOUBLE_EQ(video().scaleX(), 1);
  EXPECT_DOUBLE_EQ(video().scaleY(), 0.75);
  EXPECT_DOUBLE_EQ(video().y(), 202.5);
  EXPECT_DOUBLE_EQ(video().x(), -540);
}

TEST_F(MovieZoomTest, AFourThreePictureShrinksBackInSteps) {
  startChat(false);
  tapPicture();
  steps();
  tapPicture();
  steps();
  tapPicture();
  EXPECT_TRUE(zoom->stepping());
  EXPECT_DOUBLE_EQ(video().x(), -540);
  EXPECT_DOUBLE_EQ(video().y(), 0);
  EXPECT_EQ(steps(), 10);  // 2.0 down by 0.1 to 1
  EXPECT_DOUBLE_EQ(video().scaleX(), 1);
  EXPECT_DOUBLE_EQ(video().scaleY(), 1);
}

TEST_F(MovieZoomTest, ADragPansAZoomedPictureAndKeepsTheLevelButDoesNothingAtNormal) {
  startChat(false);
  const auto at = centreOf(el("movie_mc.zoom_mc"));
  down(at);
  move({at.x + 100, at.y + 60});
  up({at.x + 100, at.y + 60});
  EXPECT_DOUBLE_EQ(video().x(), -540);  // level S: no pan, and no tap either
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_S);

  tapPicture();
  steps();
  down(at);
  move({at.x + 100, at.y + 60});
  up({at.x + 100, at.y + 60});
  EXPECT_DOUBLE_EQ(video().x(), -440);
  EXPECT_DOUBLE_EQ(video().y(), 60);
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_M);
  // Exactly 30 units is still a tap.
  down(at);
  up({at.x + 30, at.y - 30});
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_L);
}

TEST_F(MovieZoomTest, TurningThePhoneWhileZoomedGoesBackToNormalAndLandscapeZoomsFromItsOwnScale) {
  startChat(true);
  tapPicture();
  steps();
  stage.resize(1920, 1080);
  loop.runPending();
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_S);
  EXPECT_EQ(el("movie_mc.zoomCur").currentFrame(), 1);
  const double base = video().scaleX();
  EXPECT_GT(base, 1.5);
  tapPicture();
  steps();
  EXPECT_GT(video().scaleX(), base + 0.5);
  EXPECT_LT(video().scaleX(), base + 0.55 + 1e-9);
  tapPicture();
  steps();
  tapPicture();  // L -> S in landscape: the recorded base at once
  EXPECT_DOUBLE_EQ(video().scaleX(), base);
  EXPECT_DOUBLE_EQ(video().x(), -video().width() / 2);
}

TEST_F(MovieZoomTest, AZoomStillSteppingWhenItsChatEndsNeverScalesTheNextChatsPicture) {
  startChat(false);
  tapPicture();
  loop.advance(3 * MovieZoom::STEP_MS);
  ASSERT_TRUE(zoom->stepping());
  zoom.reset();  // the chat ends
  startChat(false);
  const double scale = video().scaleX();
  EXPECT_DOUBLE_EQ(scale, 1);
  loop.advance(1000);
  EXPECT_DOUBLE_EQ(video().scaleX(), scale);
  // The old zoom's tap handler went with it: one tap is one level.
  tapPicture();
  EXPECT_EQ(zoom->nowSize(), MovieZoom::SIZE_M);
}

}  // namespace
