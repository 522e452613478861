/*
 * Checks parsing, typed reading and writing of JSON. The readers take a parsed value, a member
 * name and an optional fallback, and give the fallback when the member is missing or has the wrong
 * type. Refused input is compared by its full error description, so a change to the wording or to
 * the offset fails the table. Writing is checked by its exact text and by parsing it back.
 */
#include "runtime/text/json.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using rt::text::Json;

TEST(Json, ParsesADocumentAndReadsTypedMembers) {
  auto parsed = rt::text::parseJson(R"( {"nira": {"_call_topPage": "https://h/top"}, "count": 14,
      "price": 120.9, "big": 18446744073709551615, "flag": true, "name": "あ", "nothing": null} )");
  ASSERT_TRUE(parsed.ok()) << parsed.error().describe();
  const Json& doc = *parsed;

  const Json* section = rt::text::jsonMember(doc, "nira");
  ASSERT_NE(section, nullptr);
  EXPECT_EQ(rt::text::jsonString(*section, "_call_topPage"), "https://h/top");
  EXPECT_EQ(rt::text::jsonMember(doc, "tavi"), nullptr);
  EXPECT_EQ(rt::text::jsonMember(doc["count"], "x"), nullptr);  // not an object

  EXPECT_EQ(rt::text::jsonInt(doc, "count"), 14);
  // A fraction is cut off, not rounded: 120.9 reads as 120.
  EXPECT_EQ(rt::text::jsonInt(doc, "price"), 120);
  EXPECT_EQ(rt::text::jsonInt(doc, "big", -1), -1);  // beyond int64
  EXPECT_EQ(rt::text::jsonInt(doc, "name", 7), 7);
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "price"), 120.9);
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "count"), 14.0);
  // A boolean is not taken as a number, so true gives the fallback 2.5 and not 1.
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "flag", 2.5), 2.5);
  EXPECT_TRUE(rt::text::jsonBool(doc, "flag"));
  EXPECT_TRUE(rt::text::jsonBool(doc, "count", true));
  EXPECT_EQ(rt::text::jsonString(doc, "name"), "あ");
  EXPECT_EQ(rt::text::jsonString(doc, "count", "fallback"), "fallback");
  // A null member counts as a wrong type, so the caller gets the fallback and not an empty string.
  EXPECT_EQ(rt::text::jsonString(doc, "nothing", "fallback"), "fallback");
  EXPECT_EQ(rt::text::jsonString(doc, "missing"), "");
}

TEST(Json, ReadersOnANonObjectGiveFallbacks) {
  const Json array = Json::array({1, 2});
  // The name "0" is not treated as an index, so element 0 of the array is not found this way.
  EXPECT_EQ(rt::text::jsonString(array, "0", "f"), "f");
  EXPECT_EQ(rt::text::jsonInt(array, "0", 3), 3);
  EXPECT_FALSE(rt::text::jsonBool(Json(), "x"));
}

struct BadCase {
  const char* name;
  std::string text;
  std::string error;  // describe() of the error
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class JsonRefuses : public ::testing::TestWithParam<BadCase> {};

// Each text holds "pw9" where a password could sit; no error may repeat it.
TEST_P(JsonRefuses, BadInputGivesItsKindAndOffsetButNoneOfItsText) {
  auto parsed = rt::text::parseJson(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().describe(), GetParam().error);
  EXPECT_EQ(parsed.error().message.find("pw9"), std::string::npos) << "echoes the input";
}

// Offsets count bytes from zero. In "[tpw9]" the word starts like true and fails at its second
// letter, offset 2. Of 300 opening brackets the first 256 are accepted, so the error falls on the
// next one, at offset 256. A number that is too large is reported where it starts, so
// 123456789e999 after {"pass": gives 8 and none of its digits.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefuses,
    ::testing::Values(
        BadCase{"empty", "", "invalid JSON: syntax error while parsing value - unexpected end of input; expected "
                             "'[', '{', or a literal at offset 0"},
        BadCase{"truncatedObject", R"({"a": "pw9")",
                "invalid JSON: syntax error while parsing object - unexpected end of input; expected '}' at offset 11"},
        BadCase{"badLiteral", "[tpw9]", "invalid JSON: syntax error while parsing value - invalid literal at offset 2"},
        BadCase{"trailingGarbage", "{} pw9",
                "invalid JSON: syntax error while parsing value - invalid literal at offset 3"},
        BadCase{"unclosedString", R"({"pass":"pw9)",
                "invalid JSON: syntax error while parsing value - invalid string: missing closing quote at offset 12"},
        BadCase{"invalidUtf8InString", "[\"pw9\xFF\"]",
                "invalid JSON: syntax error while parsing value - invalid string: ill-formed UTF-8 byte at offset 5"},
        BadCase{"nestedTooDeep", std::string(300, '[') + "\"pw9\"" + std::string(300, ']'),
                "invalid JSON: nested deeper than 256 levels at offset 256"},
        BadCase{"numberOverflow", "[1e999]", "invalid JSON: number too large at offset 1"},
        BadCase{"numberOverflowAsPassword", R"({"pass":123456789e999pw9})", "invalid JSON: number too large at offset 8"},
        BadCase{"negativeOverflow", "-5e515", "invalid JSON: number too large at offset 0"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, NestingUpToTheLimitParsesAndBracketsInStringsDoNotCount) {
  const std::size_t depth = rt::text::kMaxJsonDepth;
  EXPECT_TRUE(rt::text::parseJson(std::string(depth, '[') + std::string(depth, ']')).ok());
  // Brackets within a string are plain text. The escaped quote does not end the string, so the
  // brace after it is text as well.
  EXPECT_TRUE(rt::text::parseJson("[\"" + std::string(1000, '[') + "\\\"{\"]").ok());
}

TEST(Json, WritesCompactTextThatParsesBackAndReplacesBrokenUtf8) {
  // The inner {"a", "b"} becomes an array because its elements are plain strings, while the outer
  // pairs, each with a string first, become object members. The names are already in alphabetical
  // order, so the expected text holds whether members are sorted or kept as added.
  const Json doc = {{"id", "taro"}, {"points", 356}, {"tags", {"a", "b"}}};
  const std::string text = rt::text::writeJson(doc);
  EXPECT_EQ(text, R"({"id":"taro","points":356,"tags":["a","b"]})");
  auto back = rt::text::parseJson(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, doc);

  // The literals are split because a hex escape takes as many hex digits as follow, and "b" is
  // one. EF BF BD is U+FFFD, the replacement character.
  EXPECT_EQ(rt::text::writeJson(Json("a\xFF" "b")), "\"a\xEF\xBF\xBD" "b\"");
}

}  // namespace
