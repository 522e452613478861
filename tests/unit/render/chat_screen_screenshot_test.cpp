// The member chat screen drawn from the shipped design in its layouts, written as pictures
// into the test's folder (or LUMO_SCREENSHOT_DIR when set, to look at them).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/offscreen_gui_app.h"
#include "app/view/male/male_button_controller.h"
#include "app/view/screen_layout.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "runtime/display/text_field.h"

namespace {

struct ShotCase {
  const char* name;
  int w, h;  // the stage once the chat runs; the app starts on 1080 x 1920
  bool wide, peeping, typing;
  // GoogleTest finds this by argument-dependent lookup, so a failing case is reported by its name
  // and not as raw bytes.
  friend void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }
};

class ChatScreenShot : public ::testing::TestWithParam<ShotCase> {
 protected:
  // Qt needs an application object before it can lay out text, so it is made once, ahead of the
  // first case.
  static void SetUpTestSuite() { test_support::offscreenGuiApp(); }
  QTemporaryDir temp;
};

TEST_P(ChatScreenShot, DrawsTheLayout) {
  const auto& c = GetParam();
  const char* source = std::getenv("LUMO_SOURCE_DIR");
  // The test stops here when the variable is not set, because building a std::string from a null
  // pointer is undefined.
  ASSERT_NE(source, nullptr);
  const std::string design = std::string(source) + "/design";
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1080, 1920);
  desk::Renderer renderer(design);
  stage.setTextHitTester(&renderer);
  rt::display::DesignDirectory folder(design);
  rt::display::DesignLoader loader(folder);
  auto main = loader.load("main.json", app::MaleButtonController::needs());
  ASSERT_TRUE(main) << main.error().describe();
  stage.root().addChild(*main);
  auto& root = **main;

  app::ScreenLayout layout(stage, root);
  layout.resizeTop();
  app::MaleButtonController buttons(root, {});
  // The playhead goes to frame 2 before addFrame2 gets its callbacks and before the children of
  // view_mc are looked up and filled.
  root.gotoAndStop(2);
  // Only peeping differs between the cases. It is read through a reference at the time of the
  // call, so c has to outlive the buttons.
  buttons.addFrame2({.peeping = [&] { return c.peeping; },
                     .twoShotEstablished = [] { return false; },
                     .speak = {},
                     .whisperSpeak = {},
                     .quickPeepSpeak = {},
                     .sendInputStatus = {},
                     .openPanel = {}});
  root.find<rt::display::TextField>("view_mc.performerName_txt")->setText("さくら");
  root.find<rt::display::TextField>("view_mc.point_mc.pointLabel")->setText("1,250");
  root.find<rt::display::TextField>("view_mc.movie_mc.logo_mc.code_txt")->setText("ID 204518");
  layout.setWide(c.wide);
  layout.followOrientation(true);
  layout.onOrientationChange();
  // The layout mode is chosen first and the stage takes the case's size afterwards, so a landscape
  // case goes through a real change from 1080 x 1920 to 1920 x 1080. Pending work runs before any
  // position is read.
  stage.resize(c.w, c.h);
  loop.runPending();
  auto* speak = root.find("view_mc.footer_mc.speak_bt");
  if (c.typing) {
    // The point is in the button's own coordinates and is converted after the resize, so the tap
    // lands on the button wherever the layout has put it.
    auto p = speak->localToGlobal({280, 60});
    stage.pointerDown(p);
    stage.pointerUp(p);
    loop.runPending();
    // The text is sent to the stage and not to a named field, so the tap and the work it queues
    // have to be finished first.
    stage.textInput("今日もかわいいね");
    loop.runPending();
  }
  renderer.render(stage);
  const QImage& frame = renderer.frame();
  // With the frame as large as the stage, stage coordinates serve as pixel coordinates below. A
  // mismatch ends the test, since the points sampled later could lie outside the image.
  ASSERT_EQ(frame.size(), QSize(c.w, c.h));

  const char* out = std::getenv("LUMO_SCREENSHOT_DIR");
  // QTemporaryDir removes its folder when the test object goes, so pictures outlast the run only
  // with LUMO_SCREENSHOT_DIR set. The case "peeping" is written as chat_peeping.png.
  const QString file = QDir(out ? QString(out) : temp.path()).filePath(QString("chat_%1.png").arg(c.name));
  EXPECT_TRUE(frame.save(file)) << file.toStdString();

  auto colourAt = [&](const rt::display::Element& e, rt::display::Point local) {
    const auto p = e.localToGlobal(local);
    // pixel() gives 0xAARRGGBB; the mask drops the alpha byte, so opaque 0xFFF4F2F7 compares equal
    // to 0xF4F2F7.
    return frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xFFFFFF;
  };
  // The video area is black wherever no picture is attached; the input field's mist shows while typing.
  EXPECT_EQ(colourAt(*root.find("view_mc.movie_mc.video_mc"), {30, 790}), 0x000000u);
  auto& field = *root.find("view_mc.footer_mc.speak_mc.speak_txt");
  if (c.typing) {
    EXPECT_EQ(colourAt(field, {1000, 70}), 0xF4F2F7u);
  }
  // True for the 1080 x 1920 cases only; the 1920 x 1080 ones end with the check of the video
  // area.
  if (c.w < c.h) {
    // The footer's first button: the speak pill (mist) for a member, the request pill (brand) when peeping.
    auto* first = root.find(c.peeping ? "view_mc.footer_mc.request_bt" : "view_mc.footer_mc.speak_bt");
    if (!c.typing) {
      EXPECT_EQ(colourAt(*first, {20, 60}), c.peeping ? 0xE8507Au : 0xF4F2F7u);
    }
  }
}

// The name becomes the suffix of the test's name and part of the picture's file name, so it has to
// be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Layouts, ChatScreenShot,
                         ::testing::Values(ShotCase{"portrait_wide", 1080, 1920, true, false, false},
                                           ShotCase{"portrait_4x3", 1080, 1920, false, false, false},
                                           ShotCase{"landscape_wide", 1920, 1080, true, false, false},
                                           ShotCase{"landscape_4x3", 1920, 1080, false, false, false},
                                           ShotCase{"peeping", 1080, 1920, true, true, false},
                                           ShotCase{"keyboard_up", 1080, 1920, true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
