// Byte vectors written from the AMF0 format's rules, checked in both directions.

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"
#include "tests/unit/amf0/hex.h"

namespace {

using amf0_test::hex;
using rt::amf0::Property;
using rt::amf0::Value;

// A case that is not canonical has bytes the decoder accepts but the encoder would write another
// way: 01 7F for true, a wrong ECMA count, the long form for a short text, or a reference where
// the encoder writes the object out again.
struct WireCase {
  const char* name;
  std::string bytes;
  Value value;
  bool canonical;  // our encoder writes exactly these bytes
};

void PrintTo(const WireCase& c, std::ostream* os) { *os << c.name; }

// Numbers are big-endian IEEE doubles. In 3F F8 the exponent bits 3FF stand for 2^0 and the next
// bit adds a half, giving 1.5. In 40 D0 37 40 the exponent 40D stands for 2^14, and the rest adds
// 221 to 16384, giving 16605.
std::vector<WireCase> wireCases() {
  return {
      {"number", hex("00 3F F8 00 00 00 00 00 00"), Value(1.5), true},
      {"negative_number", hex("00 C0 04 00 00 00 00 00 00"), Value(-2.5), true},
      {"owner_code", hex("00 40 D0 37 40 00 00 00 00"), Value(16605), true},
      {"true", hex("01 01"), Value(true), true},
      {"false", hex("01 00"), Value(false), true},
      // Any non-zero byte reads as true.
      {"true_non_canonical", hex("01 7F"), Value(true), false},
      {"string", hex("02 00 03 61 62 63"), Value("abc"), true},
      {"empty_string", hex("02 00 00"), Value(""), true},
      {"utf8_string", hex("02 00 06 E3 81 82 E3 81 84"), Value("\xE3\x81\x82\xE3\x81\x84"), true},
      {"object",
       hex("03 00 01 61 00 3F F0 00 00 00 00 00 00 00 01 62 02 00 01 78 00 00 09"),
       Value::object({{"a", Value(1.0)}, {"b", Value("x")}}), true},
      {"empty_object", hex("03 00 00 09"), Value::object(), true},
      {"empty_property_name", hex("03 00 00 05 00 00 09"), Value::object({{"", Value::null()}}), true},
      {"null", hex("05"), Value::null(), true},
      {"undefined", hex("06"), Value(), true},
      {"ecma_array", hex("08 00 00 00 01 00 01 78 01 01 00 00 09"), Value::ecmaArray({{"x", Value(true)}}), true},
      // The count of an ECMA array is only a hint; the end marker decides.
      {"ecma_array_wrong_count", hex("08 FF FF FF FF 00 01 78 01 01 00 00 09"),
       Value::ecmaArray({{"x", Value(true)}}), false},
      {"strict_array", hex("0A 00 00 00 02 00 3F F0 00 00 00 00 00 00 02 00 01 61"),
       Value::array({Value(1.0), Value("a")}), true},
      {"empty_strict_array", hex("0A 00 00 00 00"), Value::array(), true},
      {"date", hex("0B 42 6D 1A 94 A2 00 00 00 00 00"), Value::date(1e12), true},
      {"date_with_time_zone", hex("0B 42 6D 1A 94 A2 00 00 00 FD E4"), Value::date(1e12, -540), true},
      {"long_string_short_content", hex("0C 00 00 00 02 68 69"), Value("hi"), false},
      {"xml_document", hex("0F 00 00 00 07 3C 61 3E 3C 2F 61 3E"), Value::xml("<a></a>"), true},
      {"typed_object", hex("10 00 03 46 6F 6F 00 01 78 05 00 00 09"),
       Value::typedObject("Foo", {{"x", Value::null()}}), true},
      // Slot 0 is the outer array, slot 1 the object; the reference copies slot 1.
      {"reference",
       hex("0A 00 00 00 02 03 00 01 61 00 3F F0 00 00 00 00 00 00 00 00 09 07 00 01"),
       Value::array({Value::object({{"a", Value(1.0)}}), Value::object({{"a", Value(1.0)}})}), false},
      // Nested values: an object holding an array holding an object.
      {"nested",
       hex("03 00 04 6C 69 73 74 0A 00 00 00 01 03 00 02 69 64 02 00 01 7A 00 00 09 00 00 09"),
       Value::object({{"list", Value::array({Value::object({{"id", Value("z")}})})}}), true},
  };
}

// Each test on this fixture runs once for every row of wireCases().
class WireVectors : public ::testing::TestWithParam<WireCase> {};

// This direction takes in all the rows, canonical or not, since the decoder must accept every form
// in the table.
TEST_P(WireVectors, DecodesToTheValue) {
  const auto& c = GetParam();
  auto decoded = rt::amf0::decode(c.bytes);
  ASSERT_TRUE(decoded.ok()) << decoded.error().describe();
  EXPECT_EQ(*decoded, c.value) << decoded->debugString();
}

TEST_P(WireVectors, EncodesToTheBytesOrRoundTrips) {
  const auto& c = GetParam();
  auto encoded = rt::amf0::encode(c.value);
  ASSERT_TRUE(encoded.ok()) << encoded.error().describe();
  // Exact bytes are demanded only where the encoder has a single right answer. Every row must
  // still decode back to its value, so the other forms are checked by meaning: the reference row
  // returns as two equal objects.
  if (c.canonical) {
    EXPECT_EQ(*encoded, c.bytes);
  }
  auto again = rt::amf0::decode(*encoded);
  ASSERT_TRUE(again.ok()) << again.error().describe();
  EXPECT_EQ(*again, c.value);
}

// The prefix makes the suite's name Amf0/WireVectors, so the plain tests below, which do not use
// the fixture, belong to a separate suite.
INSTANTIATE_TEST_SUITE_P(Amf0, WireVectors, ::testing::ValuesIn(wireCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// 65535 is FF FF, the most that two length bytes can state, and gives a header of 3 bytes. One
// byte more needs marker 0C with a four-byte length, 00 01 00 00, and a header of 5.
TEST(WireVectors, LongStringIsChosenAbove65535Bytes) {
  const std::string atLimit(65535, 'x');
  const std::string overLimit(65536, 'y');

  auto shortForm = rt::amf0::encode(Value(atLimit));
  ASSERT_TRUE(shortForm.ok());
  EXPECT_EQ(shortForm->substr(0, 3), hex("02 FF FF"));
  EXPECT_EQ(shortForm->size(), 3 + atLimit.size());

  auto longForm = rt::amf0::encode(Value(overLimit));
  ASSERT_TRUE(longForm.ok());
  EXPECT_EQ(longForm->substr(0, 5), hex("0C 00 01 00 00"));
  EXPECT_EQ(longForm->substr(5), overLimit);

  // The header is written by hand here, so the decoder is tested without leaning on the encoder's
  // output.
  auto decoded = rt::amf0::decode(hex("0C 00 01 00 00") + overLimit);
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded->text(), overLimit);
}

TEST(WireVectors, NaNTravelsAsItsBits) {
  auto decoded = rt::amf0::decode(hex("00 7F F8 00 00 00 00 00 00"));
  ASSERT_TRUE(decoded.ok());
  EXPECT_TRUE(std::isnan(decoded->asNumber()));
  // NaN has no integer value, so asInt gives the default.
  EXPECT_EQ(decoded->asInt(-1), -1);

  // Found by fuzzing: a date whose time is NaN must still equal itself after a round trip.
  auto date = rt::amf0::decode(hex("0B FF FF FF FF FF FF FF FF 00 00"));
  // All exponent bits are set and the fraction is not zero, so this time is a NaN as well. The
  // last comparison therefore needs an equality that does not rely on comparing the doubles with
  // ==.
  ASSERT_TRUE(date.ok());
  auto again = rt::amf0::decode(rt::amf0::encode(*date).value());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *date);
}

}  // namespace
