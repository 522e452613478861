// The decoder on bad and hostile input, and the streaming reader.

#include <gtest/gtest.h>

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"
#include "tests/unit/amf0/hex.h"

namespace {

using amf0_test::hex;
using rt::amf0::DecodeLimits;
using rt::amf0::Reader;
using rt::amf0::Value;

// One value holding every marker the decoder accepts.
std::string richSample() {
  // Slots are numbered in the order containers open: the outer array, the object, the ECMA array,
  // the typed object. Scalars take none. A container added before the object would shift the slots
  // and make the closing reference name another value.
  return hex(
      "0A 00 00 00 0C"                                 // strict array of 12 (slot 0)
      "00 3F F8 00 00 00 00 00 00"                     // 1.5
      "01 01"                                          // true
      "02 00 02 68 69"                                 // "hi"
      "03 00 01 6B 02 00 01 76 00 00 09"               // {k:"v"} (slot 1)
      "05"                                             // null
      "06"                                             // undefined
      "08 00 00 00 01 00 01 6E 00 40 00 00 00 00 00 00 00 00 00 09"  // ECMA {n:2} (slot 2)
      "0B 42 6D 1A 94 A2 00 00 00 FD E4"               // date, zone -540
      "0C 00 00 00 03 61 62 63"                        // long string "abc"
      "0F 00 00 00 04 3C 78 2F 3E"                     // XML "<x/>"
      "10 00 01 43 00 01 66 01 00 00 00 09"            // typed C{f:false} (slot 3)
      "07 00 01");                                     // reference to slot 1
}

// Indexes are places in the array, not slots: the object is element 3 but slot 1, so the reference
// at element 11 must equal element 3. The zone bytes FD E4 are a signed 16-bit number: 64996 -
// 65536 = -540.
TEST(Decoder, RichSampleDecodes) {
  auto v = rt::amf0::decode(richSample());
  ASSERT_TRUE(v.ok()) << v.error().describe();
  ASSERT_EQ(v->size(), 12u);
  EXPECT_EQ(v->at(3)["k"].text(), "v");
  EXPECT_EQ(v->at(6)["n"].asInt(), 2);
  EXPECT_EQ(v->at(7).dateTimeZone(), -540);
  EXPECT_EQ(v->at(9).type(), Value::Type::Xml);
  EXPECT_EQ(v->at(10).className(), "C");
  EXPECT_EQ(v->at(11), v->at(3));
}

// Cuts the sample at every length from zero to one byte short of whole. The offset may equal the
// length, since missing input is reported at the place where it should have begun, but it must be
// set and may not point past the prefix.
TEST(Decoder, EveryTruncationFailsWithinTheInput) {
  const std::string full = richSample();
  for (std::size_t length = 0; length < full.size(); ++length) {
    auto v = rt::amf0::decode(std::string_view(full).substr(0, length));
    ASSERT_FALSE(v.ok()) << "prefix of " << length << " bytes decoded";
    EXPECT_LE(v.error().offset, length) << v.error().describe();
    EXPECT_NE(v.error().offset, rt::Error::kNoOffset);
  }
}

// `offset` is the index of the byte the decoder must blame, `messagePart` a piece of its message.
// `bytes` is a std::string because many vectors hold zero bytes, which would end a C string.
struct BadCase {
  const char* name;
  std::string bytes;
  std::size_t offset;
  const char* messagePart;
};

// googletest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the struct.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// A bad marker or reference is blamed at its marker, a bad length or count at its own field just
// after. In 03 00 01 61 11 the object marker, name length and name fill bytes 0 to 3, so the AMF3
// marker is at 4. A missing end marker is blamed at the end of the input (5 in
// object_without_end), or at the empty name if one was read (1 in empty_name_at_end).
std::vector<BadCase> badCases() {
  return {
      {"empty_input", "", 0, "marker missing"},
      {"avm_plus_switch", hex("11 04 01"), 0, "AMF3"},
      {"avm_plus_inside_object", hex("03 00 01 61 11 04 01 00 00 09"), 4, "AMF3"},
      {"unsupported_marker", hex("0D"), 0, "0x0D"},
      {"record_set_marker", hex("0E"), 0, "0x0E"},
      {"movie_clip_marker", hex("04"), 0, "0x04"},
      {"unknown_marker", hex("03 00 01 61 12 00 00 09"), 4, "unknown marker 0x12"},
      {"object_end_alone", hex("09"), 0, "object end"},
      {"object_end_in_array", hex("0A 00 00 00 01 09"), 5, "object end"},
      {"reference_past_table", hex("0A 00 00 00 01 07 00 05"), 5, "reference to object 5"},
      {"reference_without_objects", hex("07 00 00"), 0, "reference to object 0"},
      // Slot 0 is the array that holds the reference: not yet complete.
      {"reference_to_unfinished", hex("0A 00 00 00 01 07 00 00"), 5, "still being read"},
      {"reference_to_unfinished_parent", hex("03 00 01 61 03 00 01 62 07 00 00 00 00 09 00 00 09"), 8,
       "still being read"},
      {"huge_string_length", hex("02 FF FF 61 62"), 1, "65535 bytes"},
      {"huge_long_string_length", hex("0C FF FF FF FF 61"), 1, "4294967295 bytes"},
      {"huge_xml_length", hex("0F 7F FF FF FF"), 1, "2147483647 bytes"},
      {"huge_strict_array_count", hex("0A FF FF FF FF 05 05"), 1, "4294967295 elements"},
      {"huge_property_name", hex("03 FF FF 61"), 1, "65535 bytes"},
      {"huge_class_name", hex("10 10 00 61 00 00 09"), 1, "4096 bytes"},
      {"object_without_end", hex("03 00 01 61 05"), 5, "end marker"},
      {"empty_name_at_end", hex("03 00 00"), 1, "end marker"},
      {"trailing_bytes", hex("05 05"), 1, "after the value"},
  };
}

class BadInput : public ::testing::TestWithParam<BadCase> {};

// The text streamed into the first assertion is evaluated only when it fails, which is just when
// `v` holds a value to print.
TEST_P(BadInput, IsRefusedAtItsOffset) {
  const auto& c = GetParam();
  auto v = rt::amf0::decode(c.bytes);
  ASSERT_FALSE(v.ok()) << v->debugString();
  EXPECT_EQ(v.error().offset, c.offset) << v.error().describe();
  EXPECT_NE(v.error().message.find(c.messagePart), std::string::npos) << v.error().describe();
}

// The case name becomes part of the test's name, so it must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Amf0, BadInput, ::testing::ValuesIn(badCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// `levels` counts the innermost null too: 3 gives two one-element arrays around a null, 1 the bare
// null.
std::string nestedArrays(std::size_t levels) {
  std::string bytes;
  for (std::size_t i = 1; i < levels; ++i) bytes += hex("0A 00 00 00 01");
  return bytes + hex("05");
}

// 63 arrays and a null just fit. With 65 levels, 64 array headers of 5 bytes pass and the null at
// byte 320 is the value one level too deep, so its marker is blamed.
TEST(Decoder, NestingIsBoundedAt64Levels) {
  EXPECT_TRUE(rt::amf0::decode(nestedArrays(64)).ok());
  auto tooDeep = rt::amf0::decode(nestedArrays(65));
  ASSERT_FALSE(tooDeep.ok());
  EXPECT_EQ(tooDeep.error().offset, 64u * 5);
  EXPECT_NE(tooDeep.error().message.find("deeper than 64"), std::string::npos);

  // Far deeper input fails the same way, without exhausting the stack.
  EXPECT_FALSE(rt::amf0::decode(nestedArrays(200'000)).ok());
}

TEST(Decoder, ReferenceCopiesCountTowardsTheDepth) {
  // Slot 1 is 60 levels deep; a copy of it placed at level 10 would reach 70.
  std::string bytes = hex("0A 00 00 00 02") + nestedArrays(60);
  // The original fills levels 2 to 61 and passes, so only the copy can break the limit. The outer
  // array is level 1 and these nine arrays are levels 2 to 10, which puts the copy at 11 to 70.
  std::string holder;
  for (int i = 0; i < 9; ++i) holder += hex("0A 00 00 00 01");
  bytes += holder + hex("07 00 01");
  auto v = rt::amf0::decode(bytes);
  ASSERT_FALSE(v.ok());
  EXPECT_NE(v.error().message.find("deeper than 64"), std::string::npos) << v.error().describe();
  // 5 for the outer header, 295 for 59 nested headers, 1 for the null and 45 for the nine holders:
  // byte 346.
  EXPECT_EQ(v.error().offset, 5 + (60 - 1) * 5 + 1 + 9 * 5) << "offset of the reference marker";
}

// Level k is a pair of references to level k-1, so the copies double at every level.
std::string doublingReferences(int levels) {
  // The element count is written through its last byte alone, so `levels` + 1 may not exceed 255.
  std::string bytes = hex("0A") + std::string{0, 0, 0, static_cast<char>(levels + 1)} + hex("03 00 00 09");
  // Slot 0 is the outer array and slot 1 the empty object, which is level 0. Each pair takes one
  // slot and the copies inside it take none, which keeps level k-1 in slot k.
  for (int k = 1; k <= levels; ++k) {
    const char slot = static_cast<char>(k);  // level k-1 sits in slot k
    // The braces list the two bytes of the slot number; std::string(0, slot) with parentheses
    // would be an empty string.
    bytes += hex("0A 00 00 00 02") + hex("07") + std::string{0, slot} + hex("07") + std::string{0, slot};
  }
  return bytes;
}

TEST(Decoder, ReferenceCopiesAreBoundedByTheNodeBudget) {
  // Level k spans 2^(k+1) - 1 values, 31 for level 4, so this one stays far below the budget.
  auto small = rt::amf0::decode(doublingReferences(4));
  ASSERT_TRUE(small.ok()) << small.error().describe();
  // Element 4 is level 4, and four steps down, by either branch, end at the empty object.
  EXPECT_EQ(small->at(4).at(1).at(0).at(1).at(0), Value::object());

  // 2^40 copies if nothing stopped it.
  auto bomb = rt::amf0::decode(doublingReferences(40));
  // The input is only 9 + 40 * 11 = 449 bytes, yet level 16 alone would span 131071 values.
  ASSERT_FALSE(bomb.ok());
  EXPECT_NE(bomb.error().message.find("more than 100000 values"), std::string::npos) << bomb.error().describe();
}

TEST(Decoder, ReferenceCopiesAreBoundedByTheTextBudget) {
  // An object with a 1000-byte text, copied five times: 6000 bytes of text in all.
  const std::string text(1000, 't');
  std::string bytes = hex("0A 00 00 00 06 03 00 01 73 0C 00 00 03 E8") + text + hex("00 00 09");
  for (int i = 0; i < 5; ++i) bytes += hex("07 00 01");

  DecodeLimits limits;
  limits.maxTextBytes = 6000 + 6;  // the texts and the six one-byte names
  EXPECT_TRUE(rt::amf0::decode(bytes, limits).ok());
  // This is less than the texts alone, so the refusal does not hang on the names being counted.
  limits.maxTextBytes = 5999;
  auto refused = rt::amf0::decode(bytes, limits);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().message.find("bytes of text"), std::string::npos) << refused.error().describe();
}

TEST(Decoder, StrictArrayCountBeyondTheNodeBudgetIsRefusedBeforeAllocating) {
  DecodeLimits limits;
  limits.maxNodes = 10;
  // All ten elements are present, so the count cannot fail for want of input: the array and its
  // ten nulls make 11 values against a budget of 10. Offset 1 is the count field, so no element
  // was reached.
  std::string bytes = hex("0A 00 00 00 0A") + std::string(10, '\x05');
  auto v = rt::amf0::decode(bytes, limits);
  ASSERT_FALSE(v.ok());
  EXPECT_EQ(v.error().offset, 1u);
}

// Each next() starts where the last one ended, and the final offset shows that no byte was skipped
// or left over.
TEST(Reader, ReadsASequenceOfValues) {
  // A command message: name, transaction id, command object, then a null argument.
  const std::string bytes = hex("02 00 07 63 6F 6E 6E 65 63 74") + hex("00 3F F0 00 00 00 00 00 00") +
                            hex("03 00 03 61 70 70 02 00 04 70 65 6C 6D 00 00 09") + hex("05");
  Reader reader(bytes);
  std::vector<Value> values;
  while (!reader.atEnd()) {
    auto v = reader.next();
    ASSERT_TRUE(v.ok()) << v.error().describe();
    values.push_back(*v);
  }
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values[0].text(), "connect");
  EXPECT_EQ(values[1].asInt(), 1);
  EXPECT_EQ(values[2]["app"].text(), "pelm");
  EXPECT_TRUE(values[3].isNull());
  EXPECT_EQ(reader.offset(), bytes.size());
}

// The slot table outlives a call to next(), so the second value can copy the first. The third has
// the same bytes as the second and fails only because of the reset. It starts at 8 + 3 = 11.
TEST(Reader, ReferencesReachEarlierValuesUntilReset) {
  const std::string bytes = hex("03 00 01 61 05 00 00 09") + hex("07 00 00") + hex("07 00 00");
  Reader reader(bytes);
  ASSERT_TRUE(reader.next().ok());
  auto copy = reader.next();
  ASSERT_TRUE(copy.ok()) << copy.error().describe();
  EXPECT_TRUE(copy->has("a"));
  reader.resetReferences();
  auto stale = reader.next();
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error().offset, 11u);
  EXPECT_EQ(reader.offset(), 11u) << "a failed read leaves the reader at the value";
}

// The stated length binds both ways. A null takes one byte, so with 2 stated it ends early and is
// blamed at 1, where it stopped. The text needs six bytes, so with 4 stated its length field at 1
// is blamed although the input holds the rest. A length beyond the input fails too.
TEST(Reader, NextWithinHoldsTheValueToItsStatedLength) {
  const std::string bytes = hex("05 06") + hex("02 00 01 61");
  Reader exact(bytes);
  auto v = exact.nextWithin(1);
  ASSERT_TRUE(v.ok());
  EXPECT_TRUE(v->isNull());

  Reader longer(bytes);
  auto mismatch = longer.nextWithin(2);
  ASSERT_FALSE(mismatch.ok());
  EXPECT_EQ(mismatch.error().offset, 1u);

  const std::string text = hex("02 00 03 61 62 63");
  Reader shorter(text);
  auto cut = shorter.nextWithin(4);
  ASSERT_FALSE(cut.ok()) << "the string may not read past the stated length";
  EXPECT_EQ(cut.error().offset, 1u);

  const std::string null = hex("05");
  Reader pastEnd(null);
  EXPECT_FALSE(pastEnd.nextWithin(9).ok());
}

// The reads take 1 + 2 + 4 + 4 = 11 bytes and leave one, which is too few for a 16-bit number, so
// the error is at 11.
TEST(Reader, PrimitivesAreBoundsChecked) {
  const std::string bytes = hex("01 00 02 00 00 00 03 00 02 68 69 00");
  Reader reader(bytes);
  EXPECT_EQ(*reader.readU8(), 1);
  EXPECT_EQ(*reader.readU16(), 2);
  EXPECT_EQ(*reader.readU32(), 3u);
  EXPECT_EQ(*reader.readUtf8(), "hi");
  auto cut = reader.readU16();
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().offset, 11u);
}

}  // namespace
