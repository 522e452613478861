// Fitting the design canvas to the screen, and the return to portrait after a chat.

#include "app/view/screen_layout.h"

#include <gtest/gtest.h>

#include "runtime/core/virtual_loop.h"

namespace {

// The scale is the smaller of the width and height ratios, and x is half the width left over. The
// tablet row scales by 2048/1920, giving 1152 wide and (1536 - 1152) / 2 = 192. The last field is
// the screen width in canvas units once its height counts as 1920: 1536 * 1920 / 2048 = 1440, and
// 886 for the tall phone.
struct FitCase {
  const char* name;
  int w, h;
  double rootW, rootH;
  int x;
  int orgMaxWidth;
};
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }
class ResizeTop : public ::testing::TestWithParam<FitCase> {};

TEST_P(ResizeTop, ScalesTheCanvasTopAlignedAndCentred) {
  const auto& c = GetParam();
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, c.w, c.h);
  auto root = rt::display::Element::create("main_mc");
  stage.root().addChild(root);
  app::ScreenLayout layout(stage, *root);
  layout.resizeTop();
  EXPECT_DOUBLE_EQ(root->scaleX() * app::ScreenLayout::CANVAS_WIDTH, c.rootW);
  EXPECT_DOUBLE_EQ(root->scaleY() * app::ScreenLayout::CANVAS_HEIGHT, c.rootH);
  EXPECT_EQ(root->x(), c.x);
  EXPECT_EQ(root->y(), 0);
  EXPECT_EQ(layout.orgMainXPos(), c.x);
  EXPECT_EQ(layout.orgMaxWidth(), c.orgMaxWidth);
}

INSTANTIATE_TEST_SUITE_P(Table, ResizeTop,
                         ::testing::Values(FitCase{"TallPhone", 1080, 2340, 1080, 1920, 0, 886},
                                           FitCase{"Canvas", 1080, 1920, 1080, 1920, 0, 1080},
                                           FitCase{"Tablet", 1536, 2048, 1152, 2048, 192, 1440},
                                           FitCase{"WiderThanNineBySixteen", 800, 1280, 720, 1280, 40, 1200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FixPortraitOnLogout, AsksForPortraitThenRefitsAtTheResultingResizeOnce) {
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 2340, 1080);
  auto root = rt::display::Element::create("main_mc");
  // Three empty frames give the element a start frame to be on and a second one to move to later.
  root->setFrames({{}, {}, {}});
  stage.root().addChild(root);
  app::ScreenLayout layout(stage, *root);
  layout.fixPortraitOnLogout();
  EXPECT_FALSE(stage.autoOrients());
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Portrait);
  stage.resize(1080, 2340);
  loop.runPending();
  // The portrait request lasts only until the resize arrives, then any aspect is allowed again.
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Any);
  EXPECT_EQ(layout.orgMaxWidth(), 886);
  stage.resize(1536, 2048);  // no longer listening
  loop.runPending();
  // A layout that still listened would now report 1440, as in the tablet row above.
  EXPECT_EQ(layout.orgMaxWidth(), 886);

  root->gotoAndStop(2);  // not on the start screen: nothing
  layout.fixPortraitOnLogout();
  // Still Any, so the second call made no portrait request.
  EXPECT_EQ(stage.aspectRatio(), rt::display::AspectRatio::Any);
}

}  // namespace
