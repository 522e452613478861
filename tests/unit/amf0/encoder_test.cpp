// What the encoder refuses, and round trips of values built in code.

#include <gtest/gtest.h>

#include <cmath>

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"
#include "tests/unit/amf0/hex.h"

namespace {

using amf0_test::hex;
using rt::amf0::Value;
using rt::amf0::Writer;

// Each field takes another path through the encoder. The 70'000-byte text is over the 65535 that a
// 16-bit length can state and needs the long form; null, undefined, a zoned date, XML and the
// three container kinds must each come back as their own type.
Value registrationLike() {
  Value v = Value::object();
  v.set("handle", "みか");
  v.set("code", 123456);
  v.set("roomCode", 98765);
  v.set("point", -1.25);
  v.set("isPeepingLogin", false);
  v.set("loginCode", std::string(70'000, 'L'));
  v.set("nothing", Value::null());
  v.set("missing", Value());
  v.set("when", Value::date(1355314332000.0, 60));
  v.set("doc", Value::xml("<r a=\"1\"/>"));
  v.set("list", Value::array({Value(1), Value("two"), Value::typedObject("jp.T", {{"x", Value(3)}})}));
  v.set("assoc", Value::ecmaArray({{"0", Value("zero")}, {"k", Value::array()}}));
  v.set("nan", Value(std::nan("")));
  return v;
}

TEST(Encoder, BuiltValuesRoundTrip) {
  const Value original = registrationLike();
  auto bytes = rt::amf0::encode(original);
  ASSERT_TRUE(bytes.ok()) << bytes.error().describe();
  auto back = rt::amf0::decode(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().describe();
  // One comparison covers the NaN field as well, so Value's equality has to accept NaN as equal to
  // itself, which plain double comparison does not.
  EXPECT_EQ(*back, original);
  EXPECT_EQ((*back)["handle"].text(), "みか");
  EXPECT_EQ((*back)["when"].dateTimeZone(), 60);
}

// The values are written back to back with no count around them, so decodeAll finds each start
// from the end of the one before.
TEST(Encoder, SequenceRoundTripsThroughTheReader) {
  const std::vector<Value> values = {Value("write"), Value(0), Value::null(), Value("SYSTEM"), Value("#dd4444")};
  auto bytes = rt::amf0::encodeAll(values);
  ASSERT_TRUE(bytes.ok());
  auto back = rt::amf0::decodeAll(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().describe();
  EXPECT_EQ(*back, values);
}

// 65536 is one more than a 16-bit length can state. Texts have a long form to fall back on, but
// property names and class names do not.
TEST(Encoder, RefusesWhatTheWireCannotCarry) {
  const std::string longName(65536, 'n');
  EXPECT_FALSE(rt::amf0::encode(Value::object({{longName, Value(1)}})).ok());
  EXPECT_FALSE(rt::amf0::encode(Value::typedObject(longName)).ok());

  Value deep = Value::null();
  // 64 arrays around a null make 65 levels, one more than the limit that the decoder also keeps.
  for (int i = 0; i < 64; ++i) deep = Value::array({deep});
  auto refused = rt::amf0::encode(deep);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("deeper than 64"), std::string::npos);
}

TEST(Encoder, FailedWriteLeavesTheBufferAsItWas) {
  Writer writer;
  ASSERT_TRUE(writer.write(Value("ok")).ok());
  const std::string before(writer.bytes());
  // The bad name sits inside the second element, behind parts that can be written without trouble,
  // so the writer has to take back what it had already added. `before` owns its bytes and cannot
  // change with the buffer.
  EXPECT_FALSE(writer.write(Value::array({Value(1), Value::object({{std::string(70'000, 'k'), Value()}})})).ok());
  EXPECT_EQ(writer.bytes(), before);
}

// Texts are copied in pieces by length: every length up to past the largest piece.
TEST(Encoder, TextsOfEveryShortLengthAreWrittenWhole) {
  for (std::size_t n = 0; n <= 70; ++n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += static_cast<char>('a' + i % 26);
    // The length is two bytes, high byte first. Up to 70 the high byte is 0, which a std::string
    // built from a list keeps.
    const std::string length{static_cast<char>(n >> 8), static_cast<char>(n)};
    EXPECT_EQ(rt::amf0::encode(Value(text)).value(), "\x02" + length + text) << n << " bytes";
    // The same text serves as a property name, which carries no marker of its own. For n = 0 the
    // bytes are 03 00 00 05 00 00 09: the empty name is followed by a null, and only the second
    // one by the end marker.
    EXPECT_EQ(rt::amf0::encode(Value::object({{text, Value::null()}})).value(),
              "\x03" + length + text + hex("05 00 00 09"))
        << n << " bytes of name";
  }
}

// Both clear() and take() must leave a writer that can be used again, with none of the earlier
// bytes in front of the next value.
TEST(Encoder, ReusedWriterHoldsOnlyTheBytesWrittenSinceClear) {
  Writer writer;
  ASSERT_TRUE(writer.write(Value(std::string(1000, 'x'))).ok());
  writer.clear();
  ASSERT_TRUE(writer.write(Value::null()).ok());
  EXPECT_EQ(writer.size(), 1u);
  EXPECT_EQ(writer.bytes(), hex("05"));
  EXPECT_EQ(writer.take(), hex("05"));
  EXPECT_EQ(writer.size(), 0u) << "nothing is left after take()";
  ASSERT_TRUE(writer.write(Value(true)).ok());
  EXPECT_EQ(writer.take(), hex("01 01"));
}

TEST(Encoder, PrimitivesAreBigEndian) {
  Writer writer;
  writer.writeU8(0x01);
  writer.writeU16(0x0203);
  // The place of the length is noted before its zero placeholder is written, then filled in once
  // later bytes exist. It is 3 here, and the patch must change just bytes 3 to 6.
  const std::size_t lengthAt = writer.size();
  writer.writeU32(0);
  ASSERT_TRUE(writer.writeUtf8("hi").ok());
  writer.writeDouble(1.0);
  writer.patchU32(lengthAt, 0x04050607);
  EXPECT_EQ(writer.bytes(), hex("01 02 03 04 05 06 07 00 02 68 69 3F F0 00 00 00 00 00 00"));
  EXPECT_FALSE(writer.writeUtf8(std::string(65536, 'x')).ok());
}

}  // namespace
