/*
 * Feeds markup to parseHtmlSubset and checks the runs it returns, each a piece of text with its
 * format and link address. The table compares only the joined text, which shows what counts as
 * markup and what stays visible as typed. The single tests look at the formats, the nesting limit
 * and the round trip through escapeHtmlText.
 */
#include "runtime/display/html_text.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using rt::display::TextFormat;
using rt::display::TextRuns;

std::string plain(const TextRuns& runs) {
  std::string s;
  for (const auto& r : runs) s += r.text;
  return s;
}

struct Shown {
  const char* html;
  const char* text;  // what the field shows
  friend std::ostream& operator<<(std::ostream& os, const Shown& s) { return os << s.html; }
};

class HtmlPlainText : public ::testing::TestWithParam<Shown> {};

TEST_P(HtmlPlainText, ShowsExactlyTheText) {
  EXPECT_EQ(plain(rt::display::parseHtmlSubset(GetParam().html, TextFormat{})), GetParam().text);
}

// Markup that is not understood stays visible, character for character. In "<b <i>x" the first tag
// never ends before the next "<", so "<b " is text while "<i>" is still read as a tag. References
// to zero, to a surrogate or to 1114112, one past the last Unicode code point, also stay as typed.
INSTANTIATE_TEST_SUITE_P(
    Markup, HtmlPlainText,
    ::testing::Values(
        Shown{"ポイント切れによりログアウトしました。<br><br>ご利用ありがとうございました。",
              "ポイント切れによりログアウトしました。\n\nご利用ありがとうございました。"},
        Shown{"a<br/>b<BR />c", "a\nb\nc"},
        Shown{"<script>alert(1)</script>", "<script>alert(1)</script>"},
        Shown{"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"},
        Shown{"<b onclick=\"x()\">bold</b>", "bold"},
        Shown{"1 < 2 > 0", "1 < 2 > 0"},
        Shown{"<b>unclosed", "unclosed"},
        Shown{"</b>stray", "</b>stray"},
        Shown{"<b <i>x", "<b x"},
        Shown{"<a href=\"unterminated>x</a>", "<a href=\"unterminated>x</a>"},
        Shown{"&lt;b&gt; &amp; &quot;&apos;&#65;&#x42;", "<b> & \"'AB"},
        Shown{"&bogus; &#0; &#xD800; &#1114112; &", "&bogus; &#0; &#xD800; &#1114112; &"},
        Shown{"<", "<"},
        Shown{"<br", "<br"}));

TEST(HtmlSubset, TagsSetTheLookOfTheirRuns) {
  TextFormat base;
  base.size = 30;
  const auto runs = rt::display::parseHtmlSubset(
      "n<b>B<i>BI</i></b><font color=\"#FF0000\" size=\"+10\">R</font><u>U</u><a href=\"https://x.test/?a=1&amp;b=2\" "
      "target=\"_blank\">L</a>",
      base);
  ASSERT_EQ(runs.size(), 6u);
  EXPECT_FALSE(runs[0].format.bold);
  EXPECT_TRUE(runs[1].format.bold);
  EXPECT_TRUE(runs[2].format.bold && runs[2].format.italic);
  EXPECT_EQ(runs[3].format.color, rt::display::Color::rgb(0xFF0000));
  // A signed size is relative to the size around it: 30 + 10.
  EXPECT_DOUBLE_EQ(runs[3].format.size, 40);
  EXPECT_TRUE(runs[4].format.underline);
  EXPECT_EQ(runs[5].href, "https://x.test/?a=1&b=2");
  EXPECT_EQ(runs[5].text, "L");
}

TEST(HtmlSubset, BadAttributeValuesAreIgnored) {
  TextFormat base;
  const auto runs = rt::display::parseHtmlSubset("<font color=\"red\" size=\"100000\">x</font>", base);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].format, base);
}

// After "</b>" has closed both tags, "</i>" has no open tag left to close, so it joins the "y" as
// plain text.
TEST(HtmlSubset, ClosingAnOuterTagClosesTheInnerOnes) {
  const auto runs = rt::display::parseHtmlSubset("<b><i>x</b>y</i>", TextFormat{});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_TRUE(runs[0].format.italic);
  EXPECT_EQ(runs[1].text, "y</i>");
  EXPECT_FALSE(runs[1].format.bold || runs[1].format.italic);
}

// The tags up to the limit are consumed; the five beyond it come out in front of the "x".
TEST(HtmlSubset, NestingBeyondTheLimitIsShownAsText) {
  std::string html;
  for (std::size_t i = 0; i < rt::display::kMaxHtmlNesting + 5; ++i) html += "<b>";
  html += "x";
  std::string shown;
  for (int i = 0; i < 5; ++i) shown += "<b>";
  EXPECT_EQ(plain(rt::display::parseHtmlSubset(html, TextFormat{})), shown + "x");
}

TEST(HtmlSubset, EscapedTextIsShownAsItIs) {
  const std::string text = "<b>x</b> &amp; \"q\" 'a' <br> &#65; & <";
  // The text already holds "&amp;" and "&#65;", so escaping must cover the ampersand too, or these
  // would come back decoded.
  const auto runs = rt::display::parseHtmlSubset(rt::display::escapeHtmlText(text), TextFormat{});
  EXPECT_EQ(plain(runs), text);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_FALSE(runs[0].format.bold);
}

}  // namespace
