/*
 * Checks how a JSON price list becomes a table of purchase items keyed by item id, and how commas
 * standing before a closing bracket are dropped from such text. One table-driven suite runs the
 * comma removal alone; the other tests hand whole documents to the parser. An element that lacks a
 * usable field is left out and the rest are kept, while text that is not JSON, or has no array
 * under "android", gives an error in place of the table.
 */
#include "app/platform/purchase_item_list.h"

#include <gtest/gtest.h>

namespace {

struct CommaCase {
  const char* name;
  const char* input;
  const char* expected;
};

class TrailingCommas : public ::testing::TestWithParam<CommaCase> {};

// Only the comma goes: "[1, \r\n\t ]" keeps its blanks and line break and becomes "[1 \r\n\t ]". A
// comma at the very end of the text stays, since no bracket follows it.
TEST_P(TrailingCommas, AreRemovedOnlyBeforeAClosingBracket) {
  EXPECT_EQ(app::withoutTrailingCommas(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, TrailingCommas,
                         ::testing::Values(CommaCase{"beforeBrace", R"({"a":1,})", R"({"a":1})"},
                                           CommaCase{"beforeBracket", "[1,2,]", "[1,2]"},
                                           CommaCase{"acrossWhiteSpace", "[1, \r\n\t ]", "[1 \r\n\t ]"},
                                           CommaCase{"betweenMembersKept", R"({"a":1, "b":2})", R"({"a":1, "b":2})"},
                                           CommaCase{"beforeOtherTextKept", "[1, x]", "[1, x]"},
                                           CommaCase{"atTheEndKept", "[1],", "[1],"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PurchaseItemList, ReadsTheAndroidArrayWithTrailingCommas) {
  const auto table = app::parsePurchaseItemList(R"({
    "android": [
      {"itemId": "zoravel_point_356pts", "Point": 356, "Money": 1000,},
      {"itemId": "zoravel_point_712pts", "Point": 712, "Money": 2000},
    ],
  })");
  ASSERT_TRUE(table) << table.error().describe();
  ASSERT_EQ(table->size(), 2u);
  // The item takes money before points, the reverse of their order in the JSON, so 1000 is Money
  // and 356 is Point.
  EXPECT_EQ(table->at("zoravel_point_356pts"), app::PurchaseItem("zoravel_point_356pts", 1000, 356));
  EXPECT_EQ(table->at("zoravel_point_712pts"), app::PurchaseItem("zoravel_point_712pts", 2000, 712));
}

TEST(PurchaseItemList, SkipsElementsWithoutTheirFields) {
  // Four elements are unusable, each for its own reason: an id that is a number, a missing Money,
  // a Point given as text, and an element that is no object. None of them turns the whole list
  // into an error.
  const auto table = app::parsePurchaseItemList(R"({"android": [
      {"itemId": 5, "Point": 1, "Money": 1},
      {"itemId": "no_money", "Point": 1},
      {"itemId": "text_point", "Point": "1", "Money": 1},
      "not an object",
      {"itemId": "ok", "Point": 1.5, "Money": 120}]})");
  ASSERT_TRUE(table) << table.error().describe();
  ASSERT_EQ(table->size(), 1u);
  // Points may be fractional; 1.5 has to arrive without being cut to 1.
  EXPECT_EQ(table->at("ok"), app::PurchaseItem("ok", 120, 1.5));
}

struct BadList {
  const char* name;
  const char* input;
  const char* message;
};

class BadLists : public ::testing::TestWithParam<BadList> {};

TEST_P(BadLists, AreErrors) {
  const auto table = app::parsePurchaseItemList(GetParam().input);
  ASSERT_FALSE(table);
  // Looks for a part of the message, so the parser's own wording may follow the expected text.
  EXPECT_NE(table.error().message.find(GetParam().message), std::string::npos) << table.error().describe();
}

// 1e999 is beyond the range of a double and has to be refused as bad JSON, not read as infinity.
// An object under "android" and a root that is an array are valid JSON, so they fail later, with
// the message about the missing array.
INSTANTIATE_TEST_SUITE_P(Cases, BadLists,
                         ::testing::Values(BadList{"notJson", R"({"android": [)", "not JSON"},
                                           BadList{"empty", "", "not JSON"},
                                           BadList{"numberTooLarge", R"({"android": [{"Point": 1e999}]})",
                                                   "not JSON: invalid JSON: number too large"},
                                           BadList{"noArray", R"({"ios": []})", "no \"android\" array"},
                                           BadList{"arrayIsObject", R"({"android": {}})", "no \"android\" array"},
                                           BadList{"rootIsArray", "[]", "no \"android\" array"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PurchaseItemList, NamesTheOffsetOfBrokenJson) {
  const auto table = app::parsePurchaseItemList(R"({"android": [} )");
  ASSERT_FALSE(table);
  // Offsets count from 0: the opening bracket is byte 12, and the brace that cannot begin an
  // element is byte 13.
  EXPECT_EQ(table.error().offset, 13u);
}

}  // namespace
