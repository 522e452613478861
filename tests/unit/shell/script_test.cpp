/*
 * Checks the parser that turns a line-based script into a list of commands. A good script gives
 * one entry per command, with its operation, its arguments and the line it came from. A bad one
 * gives no list at all, only an error that names the line. The first tests read the fields of good
 * scripts, and a table then pins the error texts.
 */
#include "desktop/shell/script.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using desk::ScriptCommand;
using Op = ScriptCommand::Op;

TEST(Script, CommandsWithTheirArguments) {
  // Covers the layout rules together: a comment and a blank line give no command, a carriage
  // return and outer spaces are dropped, and the last line needs no newline. Twelve lines
  // therefore give ten commands.
  auto script = desk::parseScript(
      "# tour\n"
      "\n"
      "answer キャンセル\r\n"
      "  tap main_mc.menu_mc.update_bt  \n"
      "move 10 20\n"
      "move main_mc.menu_mc\n"
      "wait 1500 text ご利用 ありがとう\n"
      "wait 300 element main_mc.menu_mc.retry_bt\n"
      "type こんにちは 世界\n"
      "expect frame main_mc.menu_mc 3\n"
      "resize 1080 2340\n"
      "screenshot tour/01.png");
  ASSERT_TRUE(script) << script.error().describe();
  const auto& c = *script;
  // Stops here if the count is wrong, because the checks below index the list directly.
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[0].op, Op::Answer);
  EXPECT_EQ(c[0].text, "キャンセル");
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].op, Op::Tap);
  EXPECT_EQ(c[1].word, "main_mc.menu_mc.update_bt");
  // move takes either a point or an element path, and hasPoint tells which. A number alone is not
  // read as a path: the table below refuses "move 10".
  EXPECT_TRUE(c[2].hasPoint);
  EXPECT_EQ(c[2].a, 10);
  EXPECT_EQ(c[2].b, 20);
  EXPECT_EQ(c[3].word, "main_mc.menu_mc");
  EXPECT_FALSE(c[3].hasPoint);
  EXPECT_EQ(c[4].op, Op::WaitText);
  EXPECT_EQ(c[4].a, 1500);
  // A text argument runs to the end of the line, so its inner space is kept.
  EXPECT_EQ(c[4].text, "ご利用 ありがとう");
  EXPECT_EQ(c[5].op, Op::WaitElement);
  EXPECT_EQ(c[6].text, "こんにちは 世界");
  EXPECT_EQ(c[7].a, 3);
  EXPECT_EQ(c[8].b, 2340);
  EXPECT_EQ(c[9].word, "tour/01.png");
  EXPECT_EQ(c[9].line, 12);
}

TEST(Script, ExpectationsOfWhatIsShown) {
  auto script = desk::parseScript("expect shown main_mc.view_mc\nexpect hidden busy\n");
  ASSERT_TRUE(script) << script.error().describe();
  ASSERT_EQ(script->size(), 2u);
  EXPECT_EQ((*script)[0].op, Op::ExpectShown);
  EXPECT_EQ((*script)[0].word, "main_mc.view_mc");
  EXPECT_EQ((*script)[1].op, Op::ExpectHidden);
  EXPECT_EQ((*script)[1].word, "busy");
  // shown and hidden take exactly one word: none and two are both refused.
  EXPECT_FALSE(desk::parseScript("expect hidden"));
  EXPECT_FALSE(desk::parseScript("expect hidden busy now"));
  EXPECT_FALSE(desk::parseScript("expect gone busy"));
}

TEST(Script, WebCommandsAndThePicker) {
  auto script = desk::parseScript(
      "web wait-load 20000\n"
      "web wait-text 5000 ようこそ ページ\n"
      "web tap ログイン する\n"
      "web tap-css input[name=id]\n"
      "web type taro-demo-2001\n"
      "web back\n"
      "pick photos/cat.jpg\n");
  ASSERT_TRUE(script) << script.error().describe();
  const auto& c = *script;
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0].op, Op::WebWaitLoad);
  EXPECT_EQ(c[0].a, 20000);
  EXPECT_EQ(c[1].op, Op::WebWaitText);
  EXPECT_EQ(c[1].a, 5000);
  EXPECT_EQ(c[1].text, "ようこそ ページ");
  EXPECT_EQ(c[2].op, Op::WebTap);
  // Page text may contain spaces, unlike the path of a plain tap, where a second word is an error.
  EXPECT_EQ(c[2].text, "ログイン する");
  EXPECT_EQ(c[3].op, Op::WebTapCss);
  EXPECT_EQ(c[3].text, "input[name=id]");
  EXPECT_EQ(c[4].op, Op::WebType);
  EXPECT_EQ(c[4].text, "taro-demo-2001");
  // source must not repeat what is typed into a page, while text still holds it for the command to
  // use.
  EXPECT_EQ(c[4].source.find("taro-demo-2001"), std::string::npos) << "typed page text stays out of the transcript";
  EXPECT_EQ(c[5].op, Op::WebBack);
  EXPECT_EQ(c[6].op, Op::Pick);
  EXPECT_EQ(c[6].word, "photos/cat.jpg");
}

struct BadLine {
  const char* script;
  const char* error;
  // Lets GoogleTest show the script itself as the parameter of a failing case.
  friend std::ostream& operator<<(std::ostream& os, const BadLine& b) { return os << b.script; }
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, NameTheLine) {
  auto script = desk::parseScript(GetParam().script);
  ASSERT_FALSE(script);
  // The whole message is compared, so rewording an error in the parser means editing its row
  // below.
  EXPECT_EQ(script.error().message, GetParam().error);
}

// In the first row "log a" is accepted and the fault is on the next line, which shows that line
// numbers start at 1 and that one bad line fails the whole script. Time limits go up to 600000, so
// 99999999 is refused, and a missing limit gives the same message as one that is too large. A size
// of 0 is refused as well. Commands with a fixed number of words name the first extra one, as in
// "tap a b".
INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(BadLine{"log a\ntapp x", "line 2: unknown command \"tapp\""},
                      BadLine{"tap", "line 1: tap needs an element path"},
                      BadLine{"tap a b", "line 1: unexpected \"b\" after tap"},
                      BadLine{"wait text hello", "line 1: wait needs a time limit in milliseconds up to 600000"},
                      BadLine{"wait 99999999 text x", "line 1: wait needs a time limit in milliseconds up to 600000"},
                      BadLine{"wait 100 pixel x", "line 1: wait <ms> element <path> or wait <ms> text <text>"},
                      BadLine{"state update", "line 1: unknown command \"state\""},
                      BadLine{"answer", "line 1: answer needs a button's text"},
                      BadLine{"pick", "line 1: pick needs a file"},
                      BadLine{"pick a b", "line 1: unexpected \"b\" after pick"},
                      BadLine{"key escape", "line 1: unknown key \"escape\""},
                      BadLine{"move 10", "line 1: move x y needs two whole numbers"},
                      BadLine{"resize 0 100", "line 1: resize needs a width and a height in pixels"},
                      BadLine{"expect frame a x", "line 1: expect frame needs a frame number"},
                      BadLine{"rotate sideways", "line 1: rotate portrait or rotate landscape"},
                      BadLine{"web forward", "line 1: web wait-load|wait-text|tap|tap-css|type|back, not \"forward\""},
                      BadLine{"web open https://x.test/", "line 1: web wait-load|wait-text|tap|tap-css|type|back, "
                                                          "not \"open\""},
                      BadLine{"web tap", "line 1: web tap needs the text to touch"},
                      BadLine{"web tap-css", "line 1: web tap-css needs a CSS selector"},
                      BadLine{"web type", "line 1: web type needs a text"},
                      BadLine{"web wait-load soon", "line 1: web wait-load needs a time limit in milliseconds up to 600000"},
                      BadLine{"web wait-text 100", "line 1: web wait-text needs a text"},
                      BadLine{"web back now", "line 1: unexpected \"now\" after web back"}));

}  // namespace
