// Reading options by the position of their id in the request.

#include <gtest/gtest.h>

#include "app/gateway_operations.h"

namespace {

using app::gateway::OptionList;
using rt::amf0::Value;

// Builds the AMF0 array a gateway result would carry, one text element per item in the given
// order. OptionList pairs these by position with the requested ids, so the order of the items
// matters.
Value texts(std::initializer_list<const char*> items) {
  Value v = Value::array();
  for (const char* t : items) v.push(Value(t));
  return v;
}

TEST(OptionList, ReadsTheResultByRequestedPosition) {
  // Ids are looked up in memberIds(), not used as indexes: id 1 stands first and gives "a", id 10
  // stands sixth and gives "f", id 34 stands tenth and gives "w".
  const OptionList member(OptionList::memberIds(), texts({"a", "b", "c", "d", "e", "f", "g", "h", "i", "w"}));
  EXPECT_EQ(member.getOption(1), "a");
  EXPECT_EQ(member.getOption(10), "f");
  EXPECT_EQ(member.getOption(34), "w");
  EXPECT_EQ(member.getOption(7), "") << "7 is not requested";

  // The performer list also has id 10 in sixth place, so only "X" at index 5 answers for it.
  const OptionList performer(OptionList::performerIds(), texts({"", "", "", "", "", "X", "", "", ""}));
  EXPECT_EQ(performer.getOption(10), "X");
  EXPECT_EQ(performer.getOption(34), "") << "the performer does not request 34";
}

TEST(OptionList, BeforeAnyResultEveryOptionIsEmpty) {
  const OptionList none;
  EXPECT_EQ(none.getOption(34), "");
  EXPECT_EQ(none.getOption(1), "");
}

struct ShortCase {
  const char* name;
  Value result;
  const char* option1;
  const char* option34;
};

// GoogleTest finds this by argument lookup and shows the case name in failure messages instead of
// a dump of the struct.
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class OptionResultShapes : public ::testing::TestWithParam<ShortCase> {};

TEST_P(OptionResultShapes, GiveTheEmptyTextWhereNothingIsThere) {
  const OptionList options(OptionList::memberIds(), GetParam().result);
  EXPECT_EQ(options.getOption(1), GetParam().option1);
  EXPECT_EQ(options.getOption(34), GetParam().option34);
}

// An object with the key "0" is not read as an array, and a number element gives the empty text
// rather than "5". In the longest case "extra" sits at index 10, past the ten requested ids, and
// shifts nothing.
INSTANTIATE_TEST_SUITE_P(
    Gateway, OptionResultShapes,
    ::testing::Values(ShortCase{"shorter_than_request", texts({"a", "b"}), "a", ""},
                      ShortCase{"empty_array", Value::array(), "", ""},
                      ShortCase{"null", Value::null(), "", ""},
                      ShortCase{"object", Value::object({{"0", Value("a")}}), "", ""},
                      ShortCase{"text", Value("a"), "", ""},
                      ShortCase{"non_text_elements", Value::array({Value(5), Value::null()}), "", ""},
                      ShortCase{"longer_than_request", texts({"a", "", "", "", "", "", "", "", "", "w", "extra"}), "a",
                                "w"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
