/*
 * Checks the string helpers behind the chat log: two trims with different rules, the escaping of
 * angle brackets, and write, which escapes, appends an entry and drops the oldest once the log is
 * full.
 */
#include "app/chat/string_util.h"

#include <gtest/gtest.h>

namespace {

using app::StringUtil;

struct TrimCase {
  const char* name;
  std::string input;
  // Strips line breaks from both ends and leaves spaces alone.
  std::string trim;
  // Strips line breaks at the end, and at the start spaces followed by ideographic spaces, in that
  // order; a space after an ideographic one therefore stays.
  std::string trim2;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

class StringUtilTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StringUtilTrim, RemovesWhatItsRuleSays) {
  EXPECT_EQ(StringUtil::trim(GetParam().input), GetParam().trim);
  EXPECT_EQ(StringUtil::trim2(GetParam().input), GetParam().trim2);
}

// The literals are split after \x80 because a hex escape takes in every hex digit that follows,
// and the letter a would become part of it.
INSTANTIATE_TEST_SUITE_P(
    Cases, StringUtilTrim,
    ::testing::Values(TrimCase{"line_breaks_around", "\n\na\r\n", "a", "\n\na"},
                      TrimCase{"only_line_breaks", "\r\n", "", ""},
                      TrimCase{"inner_breaks_stay", "a\nb", "a\nb", "a\nb"},
                      TrimCase{"spaces_then_ideographic", "  \xE3\x80\x80" "a b", "  \xE3\x80\x80" "a b", "a b"},
                      TrimCase{"space_after_ideographic_stays", "\xE3\x80\x80 a", "\xE3\x80\x80 a", " a"},
                      TrimCase{"empty", "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

TEST(StringUtilWrite, EscapesHandlesAlwaysAndTextsOnlyForSystemLines) {
  app::ChatLog log;
  StringUtil::write("SYSTEM", "a<b", "#dd4444", 0, log);
  StringUtil::write("x>y", "a<b", "#009F9F", 1, log, 14);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], (app::ChatLogEntry{"SYSTEM", "a&lt;b", "#dd4444", 0, 0}));
  EXPECT_EQ(log[1], (app::ChatLogEntry{"x&gt;y", "a<b", "#009F9F", 1, 14}));
  // Only the angle brackets change; ampersand and quote pass through.
  EXPECT_EQ(StringUtil::escape("<<>>&\""), "&lt;&lt;&gt;&gt;&\"");
}

TEST(StringUtilWrite, TheLogKeepsTheNewestFortyEntries) {
  app::ChatLog log;
  // The 41st write pushes out entry 1, leaving 2 to 41.
  for (int i = 1; i <= 41; ++i) StringUtil::write("h", std::to_string(i), "#000000", 0, log);
  ASSERT_EQ(log.size(), StringUtil::logMax);
  EXPECT_EQ(log.front().text, "2");
  EXPECT_EQ(log.back().text, "41");
}

}  // namespace
