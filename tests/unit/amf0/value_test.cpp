// The value type's reading rules: a missing or mistyped field reads as the default.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/net/amf0/value.h"

namespace {

using rt::amf0::Value;

// Numbers lose their fraction, so 2.9 reads as 2. There is no conversion between kinds: the text
// "srv" read as a number, or 2.9 read as text, gives the caller's default.
TEST(Value, TypedGettersFallBackToTheDefault) {
  const Value record = Value::object({{"status", Value(2.9)}, {"fcs", Value("srv")}, {"useSSL", Value(true)}});
  EXPECT_EQ(record["status"].asInt(), 2);
  EXPECT_EQ(record["fcs"].asString(), "srv");
  EXPECT_TRUE(record["useSSL"].asBool());
  EXPECT_TRUE(record["absent"].isUndefined());
  EXPECT_EQ(record["absent"].asInt(7), 7);
  EXPECT_EQ(record["fcs"].asInt(-1), -1);
  EXPECT_EQ(record["status"].asString("none"), "none");
  // The typed zero plainly names an index, as a bare 0 is also a null pointer constant.
  EXPECT_EQ(record[std::size_t{0}], Value()) << "an object is not an array";
}

TEST(Value, AsIntRefusesWhatDoesNotFit) {
  EXPECT_EQ(Value(-3.7).asInt(), -3);
  EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).asInt(5), 5);
  // 9.3e18 is above the largest 64-bit integer, about 9.22e18, and converting it would be
  // undefined behaviour. The lowest value, -2^63, is exact as a double and still fits.
  EXPECT_EQ(Value(9.3e18).asInt(5), 5);
  EXPECT_EQ(Value(-9223372036854775808.0).asInt(5), std::numeric_limits<std::int64_t>::min());
}

TEST(Value, SetAndPushShapeUndefinedValues) {
  Value record;
  record.set("a", 1);
  // Setting a name again replaces its value, so the size stays 1.
  record.set("a", Value("replaced"));
  EXPECT_EQ(record.type(), Value::Type::Object);
  EXPECT_EQ(record.size(), 1u);
  EXPECT_EQ(record["a"].text(), "replaced");

  Value list = Value::null();
  list.push(Value(1));
  EXPECT_TRUE(list.isArray());
  EXPECT_EQ(list[5], Value());
}

TEST(Value, ContainersCopyMoveAndReplaceThemselvesSafely) {
  const Value original = Value::array({Value::object({{"k", Value("a text longer than fifteen")}}), Value(2)});
  Value copy = original;
  EXPECT_EQ(copy, original);
  Value moved = std::move(copy);
  EXPECT_EQ(moved, original);

  // Assigned from an element of itself: the element must survive the old list.
  Value nested = original;
  // The source lives in the list that this assignment replaces. The text is too long for the usual
  // small-string buffer, so it has storage of its own that could be lost along with the list.
  nested = nested[std::size_t{0}];
  EXPECT_EQ(nested["k"].text(), "a text longer than fifteen");
  Value outer = original;
  outer = std::move(outer.items()[0]);
  EXPECT_EQ(outer["k"].text(), "a text longer than fifteen");
}

TEST(Value, ChangingTheListOfAScalarMakesItAContainer) {
  Value text("abc");
  text.set("k", 1);
  EXPECT_EQ(text, Value::object({{"k", Value(1)}})) << "no text is left behind";

  Value number(5);
  number.push(Value(true));
  EXPECT_EQ(number, Value::array({Value(true)}));

  Value empty;
  // Asking a non-const value for its properties is enough to make it an object.
  empty.properties().push_back({"p", Value::null()});
  EXPECT_EQ(empty.type(), Value::Type::Object);
  EXPECT_TRUE(empty["p"].isNull());
  // const selects the reading overloads, which give an empty list and leave the number as it is.
  const Value scalar(1);
  EXPECT_TRUE(scalar.properties().empty());
  EXPECT_TRUE(scalar.items().empty());
  EXPECT_TRUE(scalar.isNumber()) << "reading the lists of a scalar changes nothing";
}

}  // namespace
