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
  EXPECT_EQ(rt::text::jsonInt(doc, "price"), 120);
  EXPECT_EQ(rt::text::jsonInt(doc, "big", -1), -1);  // beyond int64
  EXPECT_EQ(rt::text::jsonInt(doc, "name", 7), 7);
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "price"), 120.9);
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "count"), 14.0);
  EXPECT_DOUBLE_EQ(rt::text::jsonNumber(doc, "flag", 2.5), 2.5);
  EXPECT_TRUE(rt::text::jsonBool(doc, "flag"));
  EXPECT_TRUE(rt::text::jsonBool(doc, "count", true));
  EXPECT_EQ(rt::text::jsonString(doc, "name"), "あ");
  EXPECT_EQ(rt::text::jsonString(doc, "count", "fallback"), "fallback");
  EXPECT_EQ(rt::text::jsonString(doc, "nothing", "fallback"), "fallback");
  EXPECT_EQ(rt::text::jsonString(doc, "missing"), "");
}

TEST(Json, ReadersOnANonObjectGiveFallbacks) {
  const Json array = Json::array({1, 2});
  EXPECT_EQ(rt::text::jsonString(array, "0", "f"), "f");
  EXPECT_EQ(rt::text::jsonInt(array, "0", 3), 3);
  EXPECT_FALSE(rt::text::jsonBool(Json(), "x"));
}

struct BadCase {
  const char* name;
  std::string text;
  std::size_t offset;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class JsonRefuses : public ::testing::TestWithParam<BadCase> {};

TEST_P(JsonRefuses, BadInputGivesAnErrorAtItsOffset) {
  auto parsed = rt::text::parseJson(GetParam().text);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().offset, GetParam().offset) << parsed.error().describe();
  EXPECT_EQ(parsed.error().message.find("last read"), std::string::npos) << "echoes the input";
}

INSTANTIATE_TEST_SUITE_P(
    Table, JsonRefuses,
    ::testing::Values(BadCase{"empty", "", 0}, BadCase{"truncatedObject", R"({"a": 1)", 7},
                      BadCase{"badLiteral", "[tru!]", 4}, BadCase{"trailingGarbage", "{} x", 3},
                      BadCase{"invalidUtf8InString", "[\"a\xFF\"]", 3},
                      BadCase{"nestedTooDeep", std::string(300, '[') + std::string(300, ']'), rt::text::kMaxJsonDepth},
                      BadCase{"numberOverflow", "[1e999]", rt::Error::kNoOffset}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Json, NestingUpToTheLimitParsesAndBracketsInStringsDoNotCount) {
  const std::size_t depth = rt::text::kMaxJsonDepth;
  EXPECT_TRUE(rt::text::parseJson(std::string(depth, '[') + std::string(depth, ']')).ok());
  EXPECT_TRUE(rt::text::parseJson("[\"" + std::string(1000, '[') + "\\\"{\"]").ok());
}

TEST(Json, WritesCompactTextThatParsesBackAndReplacesBrokenUtf8) {
  const Json doc = {{"id", "taro"}, {"points", 356}, {"tags", {"a", "b"}}};
  const std::string text = rt::text::writeJson(doc);
  EXPECT_EQ(text, R"({"id":"taro","points":356,"tags":["a","b"]})");
  auto back = rt::text::parseJson(text);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, doc);

  EXPECT_EQ(rt::text::writeJson(Json("a\xFF" "b")), "\"a\xEF\xBF\xBD" "b\"");
}

}  // namespace
