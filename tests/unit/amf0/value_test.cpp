// The value type's reading rules: a missing or mistyped field reads as the default.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "runtime/net/amf0/value.h"

namespace {

using rt::amf0::Value;

TEST(Value, TypedGettersFallBackToTheDefault) {
  const Value record = Value::object({{"status", Value(2.9)}, {"fcs", Value("srv")}, {"useSSL", Value(true)}});
  EXPECT_EQ(record["status"].asInt(), 2);
  EXPECT_EQ(record["fcs"].asString(), "srv");
  EXPECT_TRUE(record["useSSL"].asBool());
  EXPECT_TRUE(record["absent"].isUndefined());
  EXPECT_EQ(record["absent"].asInt(7), 7);
  EXPECT_EQ(record["fcs"].asInt(-1), -1);
  EXPECT_EQ(record["status"].asString("none"), "none");
  EXPECT_EQ(record[std::size_t{0}], Value()) << "an object is not an array";
}

TEST(Value, AsIntRefusesWhatDoesNotFit) {
  EXPECT_EQ(Value(-3.7).asInt(), -3);
  EXPECT_EQ(Value(std::numeric_limits<double>::infinity()).asInt(5), 5);
  EXPECT_EQ(Value(9.3e18).asInt(5), 5);
  EXPECT_EQ(Value(-9223372036854775808.0).asInt(5), std::numeric_limits<std::int64_t>::min());
}

TEST(Value, SetAndPushShapeUndefinedValues) {
  Value record;
  record.set("a", 1);
  record.set("a", Value("replaced"));
  EXPECT_EQ(record.type(), Value::Type::Object);
  EXPECT_EQ(record.size(), 1u);
  EXPECT_EQ(record["a"].text(), "replaced");

  Value list = Value::null();
  list.push(Value(1));
  EXPECT_TRUE(list.isArray());
  EXPECT_EQ(list[5], Value());
}

}  // namespace
