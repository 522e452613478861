/*
 * Checks base64 encoding and decoding against fixed pairs, and checks that bad text is refused at
 * a known offset. Table rows feed the parameterised fixtures, one test per row, while long output
 * and embedded whitespace have tests of their own.
 */
#include "runtime/text/base64.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct Vector {
  std::string bytes;
  std::string text;
};
// Prints the encoded form because the bytes can hold NUL or values that are not UTF-8.
void PrintTo(const Vector& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Base64Vectors : public ::testing::TestWithParam<Vector> {};

// RFC 4648 section 10, plus bytes that use the last two alphabet characters.
TEST_P(Base64Vectors, EncodesAndDecodesTheStandardVectors) {
  EXPECT_EQ(rt::text::base64Encode(GetParam().bytes), GetParam().text);
  auto decoded = rt::text::base64Decode(GetParam().text);
  // Stops here on failure, since the next line reads the decoded value and there would be none.
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  EXPECT_EQ(*decoded, GetParam().bytes);
}

// The bytes FB FF BF split into the 6-bit groups 62, 63, 62, 63, which gives "+/+/". The three NUL
// bytes need an explicit length, because a string built from the plain literal would end at the
// first one.
INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64Vectors,
                         ::testing::Values(Vector{"", ""}, Vector{"f", "Zg=="}, Vector{"fo", "Zm8="},
                                           Vector{"foo", "Zm9v"}, Vector{"foob", "Zm9vYg=="},
                                           Vector{"fooba", "Zm9vYmE="}, Vector{"foobar", "Zm9vYmFy"},
                                           Vector{"\xFB\xFF\xBF", "+/+/"},
                                           Vector{std::string("\0\0\0", 3), "AAAA"}));

TEST(Base64, LongInputIsOneLine) {
  // 3000 bytes make 1000 groups of three, each written as four characters with no padding, so even
  // one added line break would change the size of 4000.
  const std::string text = rt::text::base64Encode(std::string(3000, '\x5A'));
  EXPECT_EQ(text.size(), 4000u);
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(Base64, DecodingSkipsLineBreaksAndSpaces) {
  auto decoded = rt::text::base64Decode("Zm9v\r\nYmFy\n Zg==\n");
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  EXPECT_EQ(*decoded, "foobarf");
}

struct BadCase {
  const char* name;
  std::string text;
  std::size_t offset;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class Base64Refuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(Base64Refuses, BadTextAtItsOffset) {
  auto decoded = rt::text::base64Decode(GetParam().text);
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error().offset, GetParam().offset) << decoded.error().describe();
}

// Offsets count from the start of the text. "Zm9vYg" lacks its padding, so its error is at 6, the
// end of the text; in "Zg==Zg==" the error is at 4, the first character after the padding.
INSTANTIATE_TEST_SUITE_P(Table, Base64Refuses,
                         ::testing::Values(BadCase{"urlSafeAlphabet", "Zm9v-_8=", 4},
                                           BadCase{"characterOutsideAlphabet", "Zm9v*mFy", 4},
                                           BadCase{"missingPadding", "Zm9vYg", 6},
                                           BadCase{"dataAfterPadding", "Zg==Zg==", 4}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
