/*
 * Checks how many bytes a UTF-8 text would take in code page 932, without looking at any converted
 * bytes. Characters that the code page lacks, and broken input bytes, are not errors: they add one
 * byte each for their replacement.
 */
#include "runtime/text/shift_jis.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct CountCase {
  const char* name;
  std::string text;
  std::size_t bytes;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ShiftJisCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(ShiftJisCount, CountsCodePage932BytesWithOneForEachReplacement) {
  auto count = rt::text::shiftJisByteCount(GetParam().text);
  ASSERT_TRUE(count.ok()) << count.error().describe();
  EXPECT_EQ(*count, GetParam().bytes);
}

// Half-width katakana take one byte each and full-width characters two. An emoji is four bytes of
// input but one replacement, so it adds 1, while two broken bytes add 2. The long text gives 1000
// + 300 + 2 * 2 = 1304, which also shows that NUL bytes are counted and do not end the text.
INSTANTIATE_TEST_SUITE_P(
    Table, ShiftJisCount,
    ::testing::Values(CountCase{"empty", "", 0}, CountCase{"ascii", "Hello, world", 12},
                      CountCase{"hiragana", "こんにちは", 10}, CountCase{"halfWidthKatakana", "ｱｲｳ", 3},
                      CountCase{"mixed", "abcあいう123", 12},
                      CountCase{"ideographicSpace", "\xE3\x80\x80", 2},
                      // NEC and IBM extensions exist in code page 932 but not in plain Shift_JIS.
                      CountCase{"necCircledDigit", "①②", 4}, CountCase{"ibmExtensionKanji", "髙", 2},
                      CountCase{"fullWidthTilde", "～", 2},
                      CountCase{"emojiIsOneReplacement", "a\xF0\x9F\x98\x80" "b", 3},
                      CountCase{"accentedLatinIsOneReplacement", "café", 4},
                      CountCase{"kanjiOutsideCodePage", "丂", 1},
                      CountCase{"eachBrokenByteIsOneReplacement", "a\xFF\xFE" "b", 4},
                      CountCase{"sequenceCutShortAtEnd", "あ\xE3\x81", 4},
                      CountCase{"longTextBeyondOneBuffer", std::string(1000, 'x') + std::string(300, '\0') + "漢字",
                                1304}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
