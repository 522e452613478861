/*
 * Checks percent encoding under three sets of kept characters, and the one decoder that reverses
 * them. Encoding works byte by byte and has no failure case, even for bytes that are not UTF-8.
 * Decoding is stricter: it refuses malformed escapes, and also any result that would not be valid
 * UTF-8. A final test joins the two by sending the same text through each set and back.
 */
#include "runtime/text/percent_coding.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using rt::text::PercentSet;

struct EncodeCase {
  const char* name;
  std::string text;
  PercentSet keep;
  std::string encoded;
};
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }

class PercentEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(PercentEncode, KeepsOnlyItsSetAndEncodesUtf8Bytes) {
  EXPECT_EQ(rt::text::percentEncode(GetParam().text, GetParam().keep), GetParam().encoded);
}

// Space and the 32 ASCII punctuation characters in code order, so that one expected string shows
// what a set does with each of them.
const std::string kPunctuation = " !\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";

// The kept punctuation matches that of JavaScript's encodeURIComponent, encodeURI and escape.
// Escape differs from its namesake beyond ASCII: it writes UTF-8 bytes, such as %F0%9F%98%80 for
// the emoji, where the JavaScript function writes %uXXXX units. Escape also leaves "+" as it is,
// which a form decoder would read as a space.
INSTANTIATE_TEST_SUITE_P(
    Table, PercentEncode,
    ::testing::Values(
        EncodeCase{"lettersAndDigits", "AZaz09", PercentSet::UriComponent, "AZaz09"},
        EncodeCase{"componentPunctuation", kPunctuation, PercentSet::UriComponent,
                   "%20!%22%23%24%25%26'()*%2B%2C-.%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E_%60%7B%7C%7D~"},
        EncodeCase{"uriPunctuation", kPunctuation, PercentSet::Uri,
                   "%20!%22#$%25&'()*+,-./:;%3C=%3E?@%5B%5C%5D%5E_%60%7B%7C%7D~"},
        EncodeCase{"escapePunctuation", kPunctuation, PercentSet::Escape,
                   "%20%21%22%23%24%25%26%27%28%29*+%2C-./%3A%3B%3C%3D%3E%3F@%5B%5C%5D%5E_%60%7B%7C%7D%7E"},
        EncodeCase{"japaneseAsUtf8", "あ", PercentSet::UriComponent, "%E3%81%82"},
        EncodeCase{"emojiAsFourBytes", "\xF0\x9F\x98\x80", PercentSet::Escape, "%F0%9F%98%80"},
        EncodeCase{"base64Padding", "ab+/cd==", PercentSet::Escape, "ab+/cd%3D%3D"},
        EncodeCase{"brokenBytesOneByOne", "a\xFF\x80", PercentSet::UriComponent, "a%FF%80"},
        EncodeCase{"nulByte", std::string("a\0b", 3), PercentSet::UriComponent, "a%00b"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DecodeCase {
  const char* name;
  std::string encoded;
  std::string text;  // expected when ok
  bool ok;
  std::size_t errorOffset;  // expected when not ok
};
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PercentDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(PercentDecode, DecodesOrRefusesAtTheOffset) {
  const auto& c = GetParam();
  auto decoded = rt::text::percentDecode(c.encoded);
  ASSERT_EQ(decoded.ok(), c.ok) << (decoded.ok() ? *decoded : decoded.error().describe());
  if (c.ok)
    EXPECT_EQ(*decoded, c.text);
  else
    EXPECT_EQ(decoded.error().offset, c.errorOffset) << decoded.error().describe();
}

// A plus stays a plus here, unlike in form decoding. Error offsets refer to the encoded text:
// "%41%42c" takes seven characters, so the broken byte after it is at 7, although only three bytes
// have been decoded by then. A bad sequence made of several escapes is reported at its first
// percent sign, so "x%E3%81" gives 1.
INSTANTIATE_TEST_SUITE_P(
    Table, PercentDecode,
    ::testing::Values(DecodeCase{"empty", "", "", true, 0},
                      DecodeCase{"plainStays", "a+b c", "a+b c", true, 0},
                      DecodeCase{"lowerAndUpperHex", "%e3%81%82%E3%81%84", "あい", true, 0},
                      DecodeCase{"rawUtf8Passes", "あ%20い", "あ い", true, 0},
                      DecodeCase{"encodedPercent", "100%25", "100%", true, 0},
                      DecodeCase{"percentAtEnd", "abc%", "", false, 3},
                      DecodeCase{"oneDigitAtEnd", "abc%4", "", false, 3},
                      DecodeCase{"badHex", "a%zz", "", false, 1},
                      DecodeCase{"badSecondDigit", "%4g", "", false, 0},
                      DecodeCase{"invalidUtf8Escape", "ok%FF", "", false, 2},
                      DecodeCase{"cutShortSequence", "x%E3%81", "", false, 1},
                      DecodeCase{"surrogateEscapes", "ab%ED%A0%80", "", false, 2},
                      DecodeCase{"overlongEscapes", "%C0%AF", "", false, 0},
                      DecodeCase{"invalidRawByte", "ab\xFF", "", false, 2},
                      DecodeCase{"badByteAfterEscapes", "%41%42c\xC3", "", false, 7}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PercentCoding, EveryByteValueRoundTripsThroughEncodeAndDecodeWhenUtf8) {
  std::string allAscii;
  // The range includes NUL and the percent sign. An int counter can reach 0x80 and end the loop,
  // which a signed char could not.
  for (int c = 0; c < 0x80; ++c) allAscii += static_cast<char>(c);
  const std::string text = allAscii + "日本語テキスト\xF0\x9F\x98\x80";
  // One decoder serves the three sets because each of them escapes the percent sign itself, so a
  // percent in the output can only begin an escape.
  for (const auto keep : {PercentSet::UriComponent, PercentSet::Uri, PercentSet::Escape}) {
    auto decoded = rt::text::percentDecode(rt::text::percentEncode(text, keep));
    ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
    EXPECT_EQ(*decoded, text);
  }
}

}  // namespace
