#include "app/chat/string_util.h"

#include <gtest/gtest.h>

#include <functional>

#include "runtime/display/text_field.h"

namespace {

using app::StringUtil;

struct TrimCase {
  const char* name;
  std::string input;
  std::string trim;
  std::string trim2;
};

void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }

class StringUtilTrim : public ::testing::TestWithParam<TrimCase> {};

TEST_P(StringUtilTrim, RemovesWhatItsRuleSays) {
  EXPECT_EQ(StringUtil::trim(GetParam().input), GetParam().trim);
  EXPECT_EQ(StringUtil::trim2(GetParam().input), GetParam().trim2);
}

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
  EXPECT_EQ(StringUtil::escape("<<>>&\""), "&lt;&lt;&gt;&gt;&\"");
}

TEST(StringUtilWrite, TheLogKeepsTheNewestFortyEntries) {
  app::ChatLog log;
  for (int i = 1; i <= 41; ++i) StringUtil::write("h", std::to_string(i), "#000000", 0, log);
  ASSERT_EQ(log.size(), StringUtil::logMax);
  EXPECT_EQ(log.front().text, "2");
  EXPECT_EQ(log.back().text, "41");
}

}  // namespace

namespace {

// U+1F600 (four bytes, a surrogate pair in UTF-16) and U+3000.
const std::string kEmoji = "\xF0\x9F\x98\x80";
const std::string kZen = "\xE3\x80\x80";

struct TextCase {
  const char* name;
  std::function<std::string()> call;
  std::string expected;
};

void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }

class StringUtilText : public ::testing::TestWithParam<TextCase> {};

TEST_P(StringUtilText, GivesWhatItsRuleSays) { EXPECT_EQ(GetParam().call(), GetParam().expected); }

using Table = std::vector<std::pair<std::string, std::string>>;
const std::string kLinkOpen = "<u><font color=\"#0000ff\"><a href=\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, StringUtilText,
    ::testing::Values(
        TextCase{"trimZ_leading_ideographic", [] { return StringUtil::trimZ(kZen + kZen + "a b"); }, "a b"},
        TextCase{"trimZ_keeps_space", [] { return StringUtil::trimZ(" a"); }, " a"},
        TextCase{"trimZ_keeps_inner", [] { return StringUtil::trimZ("a" + kZen); }, "a" + kZen},
        TextCase{"trimSpace_keeps_text", [] { return StringUtil::trimSpace("  a"); }, "  a"},
        TextCase{"trimSpace_all_spaces", [] { return StringUtil::trimSpace(" " + kZen + " "); }, ""},
        TextCase{"trimSpace_empty", [] { return StringUtil::trimSpace(""); }, ""},
        TextCase{"trimFront_repeats", [] { return StringUtil::trimFront("xxaxb", "xyz"); }, "axb"},
        TextCase{"trimFront_empty_c", [] { return StringUtil::trimFront("xa", ""); }, "xa"},
        TextCase{"trimFront_emoji_whole", [] { return StringUtil::trimFront(kEmoji + kEmoji + "a", kEmoji); }, "a"},
        TextCase{"trimFront_other_emoji_stays",
                 [] { return StringUtil::trimFront("\xF0\x9F\x98\x81" "a", kEmoji); }, "\xF0\x9F\x98\x81" "a"},
        TextCase{"trimBack_repeats", [] { return StringUtil::trimBack("axbxx", "x"); }, "axb"},
        TextCase{"trimBack_ideographic", [] { return StringUtil::trimBack("a" + kZen + kZen, kZen); }, "a"},
        TextCase{"stringToCharacter_one", [] { return StringUtil::stringToCharacter("a"); }, "a"},
        TextCase{"stringToCharacter_first", [] { return StringUtil::stringToCharacter("あいう"); }, "あ"},
        TextCase{"stringToCharacter_empty", [] { return StringUtil::stringToCharacter(""); }, ""},
        TextCase{"stringToCharacter_emoji_is_whole_pair", [] { return StringUtil::stringToCharacter(kEmoji + "a"); },
                 kEmoji},
        TextCase{"stringToCharacter_broken_byte", [] { return StringUtil::stringToCharacter("\xFF" "a"); },
                 "\xEF\xBF\xBD"},
        TextCase{"replace_one", [] { return StringUtil::replace("<", "&lt;", "a<a"); }, "a&lt;a"},
        TextCase{"replace_neighbours", [] { return StringUtil::replace("<", "&lt;", "<<"); }, "&lt;&lt;"},
        TextCase{"replace_absent", [] { return StringUtil::replace("<", "&lt;", "abc"); }, "abc"},
        TextCase{"replace_by_longer_containing_search", [] { return StringUtil::replace("a", "aa", "aba"); }, "aabaa"},
        TextCase{"replace_empty_search_between_characters",
                 [] { return StringUtil::replace("", "-", "a" + kEmoji + "b"); }, "a-" + kEmoji + "-b"},
        TextCase{"replaceParameters_first_only",
                 [] { return StringUtil::replaceParameters("##a## ##b## ##a##", Table{{"a", "1"}, {"b", "2"}}); },
                 "1 2 ##a##"},
        TextCase{"replaceParameters_table_order",
                 [] { return StringUtil::replaceParameters("##a##", Table{{"a", "##b##"}, {"b", "x"}}); }, "x"},
        TextCase{"encodeTags_first_address",
                 [] { return StringUtil::encodeTags("see http://x/z and more http://y"); },
                 "see " + kLinkOpen + "http://x/z\" target=\"_blank\">http://x/z</a></font></u> and more http://y"},
        TextCase{"encodeTags_address_to_end", [] { return StringUtil::encodeTags("http://a.b/?q=1"); },
                 kLinkOpen + "http://a.b/?q=1\" target=\"_blank\">http://a.b/?q=1</a></font></u>"},
        TextCase{"encodeTags_stops_at_quote_and_non_ascii", [] { return StringUtil::encodeTags("http://a\"b"); },
                 kLinkOpen + "http://a\" target=\"_blank\">http://a</a></font></u>\"b"},
        TextCase{"encodeTags_secure_stays_plain", [] { return StringUtil::encodeTags("https://x/z"); }, "https://x/z"},
        TextCase{"pickName_points", [] { return StringUtil::pickName("【の】taro:120pts"); }, "taro"},
        TextCase{"pickName_minutes", [] { return StringUtil::pickName("hanako: 30 分"); }, "hanako"},
        TextCase{"pickName_plain", [] { return StringUtil::pickName("abc"); }, "abc"},
        TextCase{"pickName_last_colon", [] { return StringUtil::pickName("【携】a:b:1pts"); }, "a:b"},
        TextCase{"pickName_no_colon", [] { return StringUtil::pickName("12pts"); }, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringUtilCount, CountsUtf16UnitsAndShiftJisBytes) {
  EXPECT_EQ(StringUtil::characterCount(""), 0u);
  EXPECT_EQ(StringUtil::characterCount("aあ"), 2u);
  EXPECT_EQ(StringUtil::characterCount(kEmoji), 2u);
  EXPECT_EQ(StringUtil::stringToCharacter(kEmoji), kEmoji);  // two characters: the first is the whole pair
  auto bytes = StringUtil::getNumByte("aあｱ");
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, 4u);
}

TEST(StringUtilWords, IllegalWordsAndBlanks) {
  EXPECT_TRUE(StringUtil::checkIllegalWord("anything", std::nullopt));
  EXPECT_TRUE(StringUtil::checkIllegalWord("hello", std::vector<std::string>{"bad", "worse"}));
  EXPECT_FALSE(StringUtil::checkIllegalWord("so bad", std::vector<std::string>{"bad"}));
  EXPECT_FALSE(StringUtil::checkIllegalWord("Bad and bad", std::vector<std::string>{"x", "bad"}));
  EXPECT_TRUE(StringUtil::checkIllegalWord("Bad", std::vector<std::string>{"bad"}));
  EXPECT_FALSE(StringUtil::checkIllegalWord("any", std::vector<std::string>{""}));
  EXPECT_TRUE(StringUtil::isBlank(std::nullopt));
  EXPECT_TRUE(StringUtil::isBlank(""));
  EXPECT_FALSE(StringUtil::isBlank(" "));
}

TEST(StringUtilPasswordLink, FillsTheFieldWithOneLinkOrLeavesIt) {
  auto field = rt::display::TextField::create("password_txt", 400, 40);
  field->setText("before");
  StringUtil::showPasswordFormat(*field, "");
  EXPECT_EQ(field->text(), "before");
  StringUtil::showPasswordFormat(*field, "https://h/p?a=1&b=\"x\"");
  EXPECT_EQ(field->text(), StringUtil::PASSWORD_LINK_TEXT);
  EXPECT_EQ(field->linkAt(0), "https://h/p?a=1&b=\"x\"");
  EXPECT_EQ(field->defaultFormat().align, rt::display::TextAlign::Right);
  EXPECT_TRUE(field->defaultFormat().bold);
  EXPECT_TRUE(field->defaultFormat().underline);
}

}  // namespace
