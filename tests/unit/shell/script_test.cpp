#include "desktop/shell/script.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using desk::ScriptCommand;
using Op = ScriptCommand::Op;

TEST(Script, CommandsWithTheirArguments) {
  auto script = desk::parseScript(
      "# tour\n"
      "\n"
      "state title ログアウトしました。<br>\r\n"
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
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[0].op, Op::State);
  EXPECT_EQ(c[0].word, "title");
  EXPECT_EQ(c[0].text, "ログアウトしました。<br>");
  EXPECT_EQ(c[0].line, 3);
  EXPECT_EQ(c[1].op, Op::Tap);
  EXPECT_EQ(c[1].word, "main_mc.menu_mc.update_bt");
  EXPECT_TRUE(c[2].hasPoint);
  EXPECT_EQ(c[2].a, 10);
  EXPECT_EQ(c[2].b, 20);
  EXPECT_EQ(c[3].word, "main_mc.menu_mc");
  EXPECT_FALSE(c[3].hasPoint);
  EXPECT_EQ(c[4].op, Op::WaitText);
  EXPECT_EQ(c[4].a, 1500);
  EXPECT_EQ(c[4].text, "ご利用 ありがとう");
  EXPECT_EQ(c[5].op, Op::WaitElement);
  EXPECT_EQ(c[6].text, "こんにちは 世界");
  EXPECT_EQ(c[7].a, 3);
  EXPECT_EQ(c[8].b, 2340);
  EXPECT_EQ(c[9].word, "tour/01.png");
  EXPECT_EQ(c[9].line, 12);
}

TEST(Script, WebCommands) {
  auto script = desk::parseScript(
      "web show\n"
      "web show 0 200 1080 1400\n"
      "web open file:///tmp/page.html\n"
      "web wait-load 20000\n"
      "web wait-text 5000 ようこそ ページ\n"
      "web run location.href = 'next.html?signal=1'\n"
      "web refuse ?signal\n"
      "web wait-refused 3000 signal=1\n"
      "web back\n"
      "web hide\n");
  ASSERT_TRUE(script) << script.error().describe();
  const auto& c = *script;
  ASSERT_EQ(c.size(), 10u);
  EXPECT_EQ(c[0].op, Op::WebShow);
  EXPECT_FALSE(c[0].hasPoint);
  EXPECT_TRUE(c[1].hasPoint);
  EXPECT_EQ(c[1].b, 200);
  EXPECT_EQ(c[1].c, 1080);
  EXPECT_EQ(c[1].d, 1400);
  EXPECT_EQ(c[2].op, Op::WebOpen);
  EXPECT_EQ(c[2].word, "file:///tmp/page.html");
  EXPECT_EQ(c[3].op, Op::WebWaitLoad);
  EXPECT_EQ(c[3].a, 20000);
  EXPECT_EQ(c[4].op, Op::WebWaitText);
  EXPECT_EQ(c[4].a, 5000);
  EXPECT_EQ(c[4].text, "ようこそ ページ");
  EXPECT_EQ(c[5].op, Op::WebRun);
  EXPECT_EQ(c[5].text, "location.href = 'next.html?signal=1'");
  EXPECT_EQ(c[6].op, Op::WebRefuse);
  EXPECT_EQ(c[6].text, "?signal");
  EXPECT_EQ(c[7].op, Op::WebWaitRefused);
  EXPECT_EQ(c[7].text, "signal=1");
  EXPECT_EQ(c[8].op, Op::WebBack);
  EXPECT_EQ(c[9].op, Op::WebHide);
}

struct BadLine {
  const char* script;
  const char* error;
  friend std::ostream& operator<<(std::ostream& os, const BadLine& b) { return os << b.script; }
};

class ScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptErrors, NameTheLine) {
  auto script = desk::parseScript(GetParam().script);
  ASSERT_FALSE(script);
  EXPECT_EQ(script.error().message, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptErrors,
    ::testing::Values(BadLine{"log a\ntapp x", "line 2: unknown command \"tapp\""},
                      BadLine{"tap", "line 1: tap needs an element path"},
                      BadLine{"tap a b", "line 1: unexpected \"b\" after tap"},
                      BadLine{"wait text hello", "line 1: wait needs a time limit in milliseconds up to 600000"},
                      BadLine{"wait 99999999 text x", "line 1: wait needs a time limit in milliseconds up to 600000"},
                      BadLine{"wait 100 pixel x", "line 1: wait <ms> element <path> or wait <ms> text <text>"},
                      BadLine{"state update now", "line 1: only the title state takes a text"},
                      BadLine{"state paused", "line 1: state is loading, update, retry or title"},
                      BadLine{"key escape", "line 1: unknown key \"escape\""},
                      BadLine{"move 10", "line 1: move x y needs two whole numbers"},
                      BadLine{"resize 0 100", "line 1: resize needs a width and a height in pixels"},
                      BadLine{"expect frame a x", "line 1: expect frame needs a frame number"},
                      BadLine{"rotate sideways", "line 1: rotate portrait or rotate landscape"},
                      BadLine{"web forward", "line 1: web show|hide|open|wait-load|wait-text|run|back|refuse|wait-refused, "
                                             "not \"forward\""},
                      BadLine{"web show 0 0 100", "line 1: web show takes no rectangle or x y width height in whole pixels"},
                      BadLine{"web open", "line 1: web open needs an address"},
                      BadLine{"web open a b", "line 1: unexpected \"b\" after web open"},
                      BadLine{"web wait-load soon", "line 1: web wait-load needs a time limit in milliseconds up to 600000"},
                      BadLine{"web wait-text 100", "line 1: web wait-text needs a text"},
                      BadLine{"web refuse", "line 1: web refuse needs a text"}));

}  // namespace
