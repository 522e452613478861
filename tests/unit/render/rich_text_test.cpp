// The rich-text view measured and drawn by the real Qt layouter.
#include <gtest/gtest.h>


#include "tests/support/offscreen_gui_app.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/rich_text_view.h"

namespace {

using rt::display::Color;
using rt::display::RichParagraph;
using rt::display::RichPicture;
using rt::display::RichSpan;

// The suite setup makes sure the offscreen GUI application exists before any fixture member is
// built. The members are then built in declaration order, which matters here: the stage takes the
// loop, and the view takes its layouter from the renderer.
struct RichTextRender : ::testing::Test {
  static void SetUpTestSuite() { test_support::offscreenGuiApp(); }
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 400, 600};
  desk::Renderer renderer{"."};
  std::shared_ptr<rt::display::RichTextView> view =
      rt::display::RichTextView::create("clog_view", 400, renderer.richTextLayouter());

  static RichParagraph line(std::string text) { return {{RichSpan{std::move(text), Color::rgb(0xDD4444), 30, false, false, {}}}}; }
  // Counts the rows in the half-open range from..to that hold at least one pixel other than white.
  // The break leaves a row at its first such pixel, so a row counts once. The mask drops the top
  // byte and compares the colour alone. The count means something only after a render onto a white
  // background.
  int inkRows(int from, int to) {
    int rows = 0;
    for (int y = from; y < to; ++y)
      for (int x = 0; x < 400; ++x)
        if ((renderer.frame().pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          ++rows;
          break;
        }
    return rows;
  }
};

TEST_F(RichTextRender, HeightsGrowWithLinesWrappingAndPicturesAndTheLinesAreDrawn) {
  stage.setBackground(Color::rgb(0xFFFFFF));
  stage.root().addChild(view);
  view->setParagraphs({line("A> こんにちは")});
  const double one = view->height();
  EXPECT_GT(one, 30);
  EXPECT_LT(one, 60);
  view->setParagraphs({line("A> こんにちは"), line("B> hello")});
  EXPECT_NEAR(view->height(), 2 * one, 2);
  view->setParagraphs({line("A> こんにちは"), line("B> hello"), line(std::string(60, 'w') + " wraps")});
  const double wrapped = view->paragraphHeight(2);
  EXPECT_GT(wrapped, 1.5 * one);
  view->setParagraphs({line("A> こんにちは"), line("B> hello"), line(std::string(60, 'w') + " wraps"),
                       {{RichSpan{"C> \n", Color::rgb(0), 30, false, false, {}}, RichPicture{"s1", 120, 120}}}});
  // The paragraph holds a text line and a picture 120 high, so its height must pass both together,
  // less 2 for rounding.
  EXPECT_GT(view->paragraphHeight(3), 120 + one - 2);
  renderer.render(stage);
  EXPECT_GT(inkRows(0, static_cast<int>(one)), 10);  // the first line is drawn
  EXPECT_EQ(inkRows(static_cast<int>(view->height()) + 2, 600), 0);  // nothing below the content
}

TEST_F(RichTextRender, ALinkIsFoundWhereItIsLaidOut) {
  stage.root().addChild(view);
  view->setParagraphs({{{RichSpan{"see ", Color::rgb(0), 30, false, false, {}},
                         RichSpan{"here", Color::rgb(0xFF), 30, false, true, "https://site/page"}}}});
  EXPECT_EQ(view->linkAt({5, 10}), "");
  // Glyph widths depend on the font, so the link is searched for in steps of 2 rather than at a
  // fixed x; without a hit the loop stops at 401.
  double x = 5;
  while (x < 400 && view->linkAt({x, 10}).empty()) x += 2;
  EXPECT_EQ(view->linkAt({x, 10}), "https://site/page");
  EXPECT_EQ(view->linkAt({x, 200}), "");  // below the text
}

}  // namespace
