/*
 * Checks UTF-8 validation, and conversion to and from code points. Validation reports where the
 * first bad sequence starts, while the conversions do not fail and put U+FFFD in place of what
 * they cannot represent.
 */
#include "runtime/text/utf8.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Utf8Case {
  const char* name;
  std::string bytes;
  // The start of the broken sequence, not the byte that reveals the fault: "ab" followed by a
  // cut-off E3 81 gives 2.
  std::size_t firstInvalid;  // npos when well-formed
};
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class Utf8Validation : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Validation, FindsTheFirstBrokenByte) {
  EXPECT_EQ(rt::text::firstInvalidUtf8(GetParam().bytes), GetParam().firstInvalid);
}

constexpr auto npos = std::string::npos;

// F4 8F BF BF is U+10FFFF, the last code point, and F4 90 80 80 would be the one after it. C0 AF
// and E0 80 AF are longer spellings of "/", which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Validation,
    ::testing::Values(Utf8Case{"empty", "", npos}, Utf8Case{"ascii", "abc", npos},
                      Utf8Case{"twoThreeFourBytes", "\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80", npos},
                      Utf8Case{"highestCodePoint", "\xF4\x8F\xBF\xBF", npos},
                      Utf8Case{"loneContinuation", "a\x80", 1}, Utf8Case{"overlongSlash", "\xC0\xAF", 0},
                      Utf8Case{"overlongThreeByte", "\xE0\x80\xAF", 0}, Utf8Case{"surrogate", "x\xED\xA0\x80", 1},
                      Utf8Case{"aboveUnicode", "\xF4\x90\x80\x80", 0}, Utf8Case{"leadF5", "\xF5\x80\x80\x80", 0},
                      Utf8Case{"cutShortAtEnd", "ab\xE3\x81", 2}, Utf8Case{"leadThenAscii", "\xE3" "a", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Decoding replaces each bad byte with U+FFFD; encoding replaces what has no UTF-8 form.
TEST(Utf8CodePoints, DecodeAndEncode) {
  EXPECT_EQ(rt::text::decodeUtf8("a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80"), (std::u32string{U'a', 0xE9, 0x3042, 0x1F600}));
  // Replacement goes byte by byte, so the overlong pair and the cut-off pair give two marks each,
  // five code points with the "b".
  EXPECT_EQ(rt::text::decodeUtf8("\xC0\xAF" "b\xE3\x81"), (std::u32string{0xFFFD, 0xFFFD, U'b', 0xFFFD, 0xFFFD}));
  EXPECT_EQ(rt::text::decodeUtf8("\xED\xA0\x80"), (std::u32string(3, 0xFFFD)));
  EXPECT_EQ(rt::text::encodeUtf8(U"a\u00E9\u3042\U0001F600"), "a\xC3\xA9\xE3\x81\x82\xF0\x9F\x98\x80");
  EXPECT_EQ(rt::text::encodeUtf8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(rt::text::codePointCount("a\xC3\xA9\xF0\x9F\x98\x80"), 3u);
}

}  // namespace
