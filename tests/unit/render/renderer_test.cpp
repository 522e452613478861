/*
 * Draws small scenes on a 400 x 300 stage and checks the renderer's pixels, the area it reports as
 * redrawn, and its caret placement. Tests build elements under one shared screen element, render,
 * change something and render again, so stale pixels from an earlier pass show up as wrong
 * colours. Most checks read single points well inside or outside a shape, which keeps them
 * independent of edge smoothing. Text is checked by counting dark pixels, so no particular font is
 * needed. Time moves only through the virtual loop, which makes the caret's blinking repeatable.
 */
#include "desktop/render/renderer.h"

#include <gtest/gtest.h>

#include <memory>

#include <QTemporaryDir>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/bitmap.h"
#include "runtime/display/text_field.h"
#include "tests/support/offscreen_gui_app.h"
#include "runtime/display/video_surface.h"

namespace {

using rt::display::Color;
using rt::display::Element;
using rt::display::Frame;

// The rectangle starts at the element's own origin and the place is set through setPosition, so
// tests can move or scale the element without touching its art.
Element::Ptr box(const std::string& name, double x, double y, double w, double h, std::uint32_t rgb) {
  auto e = Element::create(name);
  e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, w, h}, 0, {Color::rgb(rgb), {}, 0}}}}});
  e->setPosition(x, y);
  return e;
}

struct Render : ::testing::Test {
  static void SetUpTestSuite() { test_support::offscreenGuiApp(); }

  // The order matters: members are built from top to bottom, and the stage takes the loop in its
  // constructor.
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 400, 300};
  desk::Renderer renderer{"."};
  Element::Ptr screen = Element::create("main_mc");

  void SetUp() override {
    // On a white background, a pixel reading 0xFFFFFF means that nothing was drawn there.
    stage.setBackground(Color::rgb(0xFFFFFF));
    stage.root().addChild(screen);
  }
  QRgb at(int x, int y) { return renderer.frame().pixel(x, y) & 0xFFFFFF; }
  // Counts the pixels darker than middle grey. QRect's bottom() and right() are the last row and
  // column inside it, hence <=: a height of 100 from 0 covers rows 0 to 99.
  int inkPixels(QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x)
        if (qGray(renderer.frame().pixel(x, y)) < 128) ++n;
    return n;
  }
};

TEST_F(Render, FirstFrameDrawsEverythingThenNothingUntilSomethingChanges) {
  auto a = box("a", 50, 50, 100, 100, 0x2040A0);
  screen->addChild(a);
  // render returns the area it has drawn anew, which for a first frame is the whole stage.
  auto first = renderer.render(stage);
  EXPECT_EQ(first.bounds(), (rt::display::Rect{0, 0, 400, 300}));
  EXPECT_EQ(renderer.frame().size(), QSize(400, 300));
  EXPECT_EQ(at(100, 100), 0x2040A0u);
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  // A copy is taken because frame() refers to the renderer's own image, which would otherwise be
  // compared with itself.
  const QImage before = renderer.frame().copy();
  EXPECT_TRUE(renderer.render(stage).isEmpty());
  EXPECT_EQ(renderer.frame(), before);
  a->setX(200);
  const auto moved = renderer.render(stage);
  EXPECT_FALSE(moved.isEmpty());
  // The old and the new place cover 100 x 100 each, 20000 together and 25000 as one surrounding
  // rectangle, well below the 60000 allowed. Redrawing the whole stage would give 120000.
  EXPECT_LT(moved.area(), 400 * 300 / 2.0);
  EXPECT_EQ(at(100, 100), 0xFFFFFFu);  // the old place is cleared
  EXPECT_EQ(at(250, 100), 0x2040A0u);
}

TEST_F(Render, KeptPixelsFollowEveryChange) {
  auto button = Element::create("update_bt");
  button->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 100, 50}, 10, {Color::rgb(0xE8507A), {}, 0}}}},
                     Frame{"", {rt::display::RectArt{{0, 0, 100, 50}, 10, {Color::rgb(0xB83A5E), {}, 0}}}}});
  button->setPosition(50, 50);
  screen->addChild(button);
  for (int i = 0; i < 3; ++i) {  // drawn unchanged again and again: kept as pixels
    // Nothing has changed, so without this the later passes would have nothing to draw.
    stage.invalidateAll();
    renderer.render(stage);
  }
  EXPECT_EQ(at(100, 75), 0xE8507Au);
  // The pixels kept from frame 1 must not be shown for frame 2, which has the same shape and
  // differs only in colour.
  button->gotoAndStop(2);
  renderer.render(stage);
  EXPECT_EQ(at(100, 75), 0xB83A5Eu);
  button->setX(200);  // whole pixels: the same pixels, elsewhere
  renderer.render(stage);
  EXPECT_EQ(at(100, 75), 0xFFFFFFu);
  EXPECT_EQ(at(250, 75), 0xB83A5Eu);
  button->setY(150);
  renderer.render(stage);
  EXPECT_EQ(at(250, 75), 0xFFFFFFu);
  EXPECT_EQ(at(250, 175), 0xB83A5Eu);
  EXPECT_EQ(at(200, 150), 0xFFFFFFu);  // the rounded corner moved along
  // The 100 wide button now covers x from 200 to 250, so 220 is still inside and 270 is not.
  // Pixels kept at full width would fail here.
  button->setScaleX(0.5);
  renderer.render(stage);
  EXPECT_EQ(at(270, 175), 0xFFFFFFu);
  EXPECT_EQ(at(220, 175), 0xB83A5Eu);
}

TEST_F(Render, ArtThatManyElementsShowAlikeIsKeptOnceYetEachShowsItsOwn) {
  // Pills are 80 wide and 90 apart, so pill 3 covers x from 280 to 360 and all four fit on the
  // stage without touching.
  auto pill = [&](int i, std::uint32_t rgb, const char* label) {
    auto e = Element::create("send_bt" + std::to_string(i));
    e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 80, 40}, 20, {Color::rgb(rgb), {}, 0}},
                             rt::display::LabelArt{{0, 0, 80, 40}, label, 18, Color::rgb(0xFFFFFF), true,
                                                   rt::display::TextAlign::Center}}}});
    e->setPosition(10 + i * 90, 100);
    screen->addChild(e);
    return e;
  };
  pill(0, 0xE8507A, "送信");
  pill(1, 0xE8507A, "送信");
  auto third = pill(2, 0xE8507A, "送信");
  pill(3, 0x23A99C, "送信");  // another colour: art of its own
  for (int i = 0; i < 2; ++i) {
    stage.invalidateAll();
    renderer.render(stage);
  }
  // f refers to the renderer's frame and area copies from it at the time of the call, so the same
  // lambda shows the later render too. The cut takes a margin of 2 around a pill and stays clear
  // of its neighbours, which are 10 away.
  const QImage& f = renderer.frame();
  auto area = [&](int i) { return f.copy(QRect(10 + i * 90 - 2, 98, 84, 44)); };
  EXPECT_EQ(area(1), area(0));
  EXPECT_EQ(area(2), area(0));
  // The point lies 10 inside the pill's left edge at half its height, beside the centred label, so
  // it reads the plain background.
  EXPECT_EQ(at(20 + 3 * 90, 120), 0x23A99Cu);
  EXPECT_EQ(at(20 + 2 * 90, 120), 0xE8507Au);
  // A change of one of the alike ones shows on it alone.
  third->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 80, 40}, 20, {Color::rgb(0xE8507A), {}, 0}},
                               rt::display::LabelArt{{0, 0, 80, 40}, "受信", 18, Color::rgb(0xFFFFFF), true,
                                                     rt::display::TextAlign::Center}}}});
  // If the changed pill had written into art it shares with the others, pill 1 would differ from
  // pill 0 below.
  renderer.render(stage);
  EXPECT_NE(area(2), area(0));
  EXPECT_EQ(area(1), area(0));
}

TEST_F(Render, ScaleAlphaAndMasksApply) {
  auto red = box("red", 0, 0, 100, 100, 0xFF0000);
  red->setAlpha(0.5);
  auto masked = box("masked", 200, 0, 100, 100, 0x00A000);
  auto mask = box("zoom_mc", 200, 0, 50, 50, 0x000000);
  screen->addChild(red);
  screen->addChild(masked);
  screen->addChild(mask);
  // The mask is passed as a plain pointer, while the local mask variable and the screen hold the
  // element.
  masked->setMask(mask.get());
  // Halving the parent halves places as well as sizes: the red square covers 0 to 50, the green
  // one x from 100 to 150, and the mask leaves x from 100 to 125 and y from 0 to 25 of it.
  screen->setScaleX(0.5);
  screen->setScaleY(0.5);
  renderer.render(stage);
  const QRgb half = at(25, 25);
  EXPECT_EQ(qRed(half), 255);
  // Red at half alpha over white keeps the red channel at 255 and leaves 255 x 0.5, about 128, in
  // green. The tolerance allows for rounding.
  EXPECT_NEAR(qGreen(half), 128, 2);
  EXPECT_EQ(at(60, 25), 0xFFFFFFu);        // beyond the scaled square
  EXPECT_EQ(at(110, 10), 0x00A000u);       // inside the mask
  EXPECT_EQ(at(140, 40), 0xFFFFFFu);       // masked away (the mask itself is not drawn)
}

TEST_F(Render, JapaneseLabelsAndFieldsDrawGlyphs) {
  auto title = Element::create("title_mc");
  title->setFrames({Frame{"", {rt::display::LabelArt{{0, 0, 400, 100}, "ログアウトしました。", 40, Color::rgb(0x000000), true,
                                                    rt::display::TextAlign::Center}}}});
  screen->addChild(title);
  auto field = rt::display::TextField::create("message_txt", 400, 100);
  field->setY(150);
  field->setHtmlText("<b>ご利用</b><br>ありがとう");
  screen->addChild(field);
  renderer.render(stage);
  // The limits are far below what real glyphs give, and serve only to tell drawn text from an
  // empty area.
  EXPECT_GT(inkPixels({0, 0, 400, 100}), 400);
  EXPECT_GT(inkPixels({0, 150, 200, 50}), 200);   // first line
  EXPECT_GT(inkPixels({0, 200, 200, 50}), 200);   // the line after <br>
  EXPECT_EQ(inkPixels({0, 260, 400, 40}), 0);    // nothing below the two lines
}

TEST_F(Render, CaretPlacementUsesTheLayout) {
  auto field = rt::display::TextField::create("speak_txt", 400, 60);
  field->setText("abcdef");
  screen->addChild(field);
  stage.setTextHitTester(&renderer);
  // The result is a caret position between characters: 0 is before the "a" and 6 is after the "f".
  // A point far right of the text gives the end and not an error.
  EXPECT_EQ(renderer.characterAt(*field, {0, 10}), 0u);
  EXPECT_EQ(renderer.characterAt(*field, {399, 10}), 6u);
  // Glyph widths depend on the font, so the test asks only for a position somewhere inside the
  // word.
  const auto middle = renderer.characterAt(*field, {40, 10});
  EXPECT_GT(middle, 0u);
  EXPECT_LT(middle, 6u);
}

TEST_F(Render, FocusedInputFieldShowsACaretThatBlinks) {
  auto field = rt::display::TextField::create("speak_txt", 300, 60);
  field->setInput(true);
  field->setPosition(50, 100);
  screen->addChild(field);
  stage.setFocus(field.get());
  renderer.render(stage);
  // The field is empty, so any dark pixels in this strip at its left edge belong to the caret.
  const int withCaret = inkPixels({50, 100, 20, 60});
  EXPECT_GT(withCaret, 20);
  // One blink interval takes the caret from shown to hidden. The following render must then report
  // the field's area as redrawn.
  loop.advance(rt::display::Stage::kCaretBlinkMs);
  const auto blink = renderer.render(stage);
  EXPECT_TRUE(blink.intersects({50, 100, 300, 60}));
  // The field covers 300 x 60, which is 18000, and the limit is 30000 out of the stage's 120000.
  EXPECT_LT(blink.area(), 400 * 300 / 4.0);  // only the field is drawn again
  EXPECT_EQ(inkPixels({50, 100, 20, 60}), 0);
}

// A media source that a test feeds by hand.
struct HandFedSource final : rt::display::FrameSource {
  std::shared_ptr<const rt::display::Image> frame;
  std::function<void()> listener;
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return frame; }
  // Keeps one listener, replaced by each call. An empty function clears it, which the last check
  // of the video test relies on.
  void setFrameListener(std::function<void()> l) override { listener = std::move(l); }
  // The new frame is stored before the listener is called, so a listener that asks for
  // currentFrame at once gets the new one. All four pixels have the same colour, so stretching
  // can't mix in another.
  void feed(std::uint32_t argb) {
    frame = std::make_shared<rt::display::Image>(rt::display::Image{2, 2, {argb, argb, argb, argb}});
    if (listener) listener();
  }
};

TEST_F(Render, VideoSurfaceShowsEachNewFrameOfItsSource) {
  auto video = rt::display::VideoSurface::create("video_mc", 160, 120);
  video->setPosition(100, 100);
  screen->addChild(video);
  auto source = std::make_shared<HandFedSource>();
  video->attach(source);
  renderer.render(stage);
  EXPECT_EQ(at(150, 150), 0x000000u);  // no frame yet
  source->feed(0xFFFF0000);
  // Nobody told the stage directly: the change has to come from the source's listener through the
  // surface.
  EXPECT_TRUE(stage.hasChanges());
  renderer.render(stage);
  // The surface covers x from 100 to 260 and y from 100 to 220, so this point near the far corner
  // is reached only if the 2 x 2 frame is stretched to the full box.
  EXPECT_EQ(at(250, 210), 0xFF0000u);  // two pixels stretched over the box
  source->feed(0xFF00FF00);
  renderer.render(stage);
  EXPECT_EQ(at(150, 150), 0x00FF00u);
  video->attach(nullptr);
  // Detaching must take the listener back. The source is shared and may live longer than the
  // surface, and would otherwise go on calling into it.
  EXPECT_FALSE(source->listener);
}

TEST_F(Render, BitmapsAndDesignPicturesAreDrawn) {
  QTemporaryDir folder;
  QImage picture(4, 4, QImage::Format_ARGB32);
  picture.fill(QColor(0x23, 0xA9, 0x9C));
  ASSERT_TRUE(picture.save(folder.filePath("logo.png")));
  // A renderer of its own, because the fixture's looks for design pictures in "." while this one
  // reads from the temporary folder. The folder is declared first and so is removed last.
  desk::Renderer withPictures(folder.path().toStdString());
  auto logo = Element::create("logo_mc");
  logo->setFrames({Frame{"", {rt::display::ImageArt{{0, 0, 100, 100}, "logo.png"}}}});
  screen->addChild(logo);
  auto bitmap = rt::display::Bitmap::create(
      "pImage_mc", std::make_shared<rt::display::Image>(rt::display::Image{1, 1, {0xFFE8507Au}}));
  bitmap->setPosition(200, 0);
  // The bitmap is a single pixel, so setting 50 x 50 stretches it over x from 200 to 250. The last
  // check, at 275, lies just beyond that.
  bitmap->setWidth(50);
  bitmap->setHeight(50);
  screen->addChild(bitmap);
  withPictures.render(stage);
  EXPECT_EQ(withPictures.frame().pixel(50, 50) & 0xFFFFFF, 0x23A99Cu);
  EXPECT_EQ(withPictures.frame().pixel(225, 25) & 0xFFFFFF, 0xE8507Au);
  EXPECT_EQ(withPictures.frame().pixel(275, 25) & 0xFFFFFF, 0xFFFFFFu);
}

}  // namespace
