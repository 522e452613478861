/*
 * Round-trips shared-object messages through the encoder and decoder, and checks both against
 * bytes built by hand, so a mistake made alike on both sides still shows. A message is a name with
 * a two-byte length, twelve bytes of version, persistence and reserved space, then events of one
 * type byte, a four-byte length and a body. The helpers `header` and `eventBytes` put such
 * messages together, also with false lengths. A table of broken messages then pins the error text
 * and the offset it reports.
 */
#include <gtest/gtest.h>

#include "runtime/net/rtmp/shared_object_message.h"
#include "tests/unit/rtmp/wire_builder.h"

namespace {
using rt::amf0::Value;
using rt::rtmp::SharedObjectEvent;
using rt::rtmp::SharedObjectEventType;
using rt::rtmp::SharedObjectMessage;
using T = SharedObjectEventType;

// Fields left out stay empty, so each event in a test names just what its type carries.
SharedObjectEvent ev(T type, std::string name = {}, Value value = {}, std::vector<Value> args = {}, std::string level = {}) {
  return SharedObjectEvent{type, std::move(name), std::move(value), std::move(args), std::move(level)};
}

// Order counts, and every field is compared, so a value that turns up in a field the event left
// empty is a difference as well.
bool sameEvents(const std::vector<SharedObjectEvent>& a, const std::vector<SharedObjectEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].type != b[i].type || a[i].name != b[i].name || a[i].value != b[i].value || a[i].args != b[i].args ||
        a[i].level != b[i].level)
      return false;
  return true;
}

TEST(SharedObjectMessage, EveryEventTypeRoundTrips) {
  // The events cover the different shapes of body: none at all, a name alone, a name with a value,
  // a name with a list of arguments, and a name with a level.
  const SharedObjectMessage message{
      "5150",
      7,
      true,
      {ev(T::Use), ev(T::Release), ev(T::RequestChange, "memberIsPeep", Value::object({{"no", Value(2)}})),
       ev(T::Change, "ownerWrite", Value::array()), ev(T::Success, "memberIsPeep"),
       ev(T::SendMessage, "writeSup", {}, {Value("taro"), Value("hi"), Value("#009F9F"), Value(0), Value(16)}),
       ev(T::Status, "SharedObject.BadPersistence", {}, {}, "error"), ev(T::Clear), ev(T::Remove, "gone"),
       ev(T::RequestRemove, "gone"), ev(T::UseSuccess)}};
  auto bytes = rt::rtmp::encodeSharedObjectMessage(message);
  ASSERT_TRUE(bytes.ok());
  auto back = rt::rtmp::decodeSharedObjectMessage(*bytes);
  ASSERT_TRUE(back.ok()) << back.error().describe();
  EXPECT_EQ(back->name, "5150");
  EXPECT_EQ(back->version, 7u);
  EXPECT_TRUE(back->persistent);
  EXPECT_TRUE(sameEvents(back->events, message.events));
}

TEST(SharedObjectMessage, WireLayoutOfAChange) {
  using namespace rtmp_test;
  std::string expected = std::string("\x00\x02", 2) + "so";
  put32(expected, 3);                       // version
  put32(expected, 0);                       // not persistent
  put32(expected, 0);                       // reserved
  put8(expected, 4);                        // change
  // The length covers the body only, not the type byte or itself: two bytes of name length, one
  // for "k", and nine for the number, a marker and an eight-byte double.
  put32(expected, 2 + 1 + 9);               // name, then a number value
  expected += std::string("\x00\x01", 2) + "k";
  expected += std::string("\x00\x3f\xf0\x00\x00\x00\x00\x00\x00", 9);  // 1.0
  // The integer 1 is written as a double, since AMF0 has a single number type.
  auto bytes = rt::rtmp::encodeSharedObjectMessage({"so", 3, false, {ev(T::Change, "k", Value(1))}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, expected);
}

TEST(SharedObjectMessage, SeveralPairsInOneChangeBecomeSeveralEvents) {
  using namespace rtmp_test;
  // Slot "a" holds true (marker 1, value 1) and slot "b" holds null (marker 5, no value bytes). No
  // count precedes the pairs, so only the event length of 9 ends the list.
  std::string body = std::string("\x00\x01", 2) + "a" + std::string("\x01\x01", 2) + std::string("\x00\x01", 2) + "b" +
                     std::string("\x05", 1);
  // The twelve zero bytes stand for version 0, not persistent, and the reserved field.
  std::string bytes = std::string("\x00\x01", 2) + "s" + std::string(12, '\0');
  put8(bytes, 4);
  put32(bytes, static_cast<std::uint32_t>(body.size()));
  bytes += body;
  auto m = rt::rtmp::decodeSharedObjectMessage(bytes);
  ASSERT_TRUE(m.ok()) << m.error().describe();
  ASSERT_EQ(m->events.size(), 2u);
  EXPECT_EQ(m->events[0].value, Value(true));
  EXPECT_EQ(m->events[1].name, "b");
  EXPECT_TRUE(m->events[1].value.isNull());
}

struct BadCase {
  const char* name;
  std::string bytes;
  std::string error;
};

// Makes the test framework print the case's name instead of its raw bytes. It has to share the
// namespace of BadCase to be found.
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// With the default name this is 2 + 1 + 12 = 15 bytes, so the first event starts at offset 15 and
// its body at offset 20. The name must be under 256 bytes, as only the low length byte is filled
// in.
std::string header(const std::string& name = "s") {
  std::string out;
  rtmp_test::put8(out, 0);
  rtmp_test::put8(out, static_cast<std::uint32_t>(name.size()));
  return out + name + std::string(12, '\0');
}

// `length` is given apart from `body` so that a case can claim more bytes than follow.
std::string eventBytes(int type, const std::string& body, std::uint32_t length) {
  std::string out;
  rtmp_test::put8(out, type);
  rtmp_test::put32(out, length);
  return out + body;
}

class SharedObjectMessageBad : public ::testing::TestWithParam<BadCase> {};

TEST_P(SharedObjectMessageBad, IsRefusedWithTheOffset) {
  auto m = rt::rtmp::decodeSharedObjectMessage(GetParam().bytes);
  ASSERT_FALSE(m.ok());
  EXPECT_EQ(m.error().describe(), GetParam().error);
}

// Offsets count from the start of the message, even for errors inside an event. In
// "change_value_cut" the body starts at 20, the name takes 20 to 22 and the number marker 23, so
// the double should start at 24, where one byte is left.
INSTANTIATE_TEST_SUITE_P(
    Table, SharedObjectMessageBad,
    ::testing::Values(BadCase{"empty", "", "shared-object message without a name at offset 0"},
                      BadCase{"name_longer_than_message", std::string("\x00\x09", 2) + "abc",
                              "shared-object message header cut short at offset 5"},
                      BadCase{"event_header_cut", header() + "\x04\x00", "shared-object event header cut short at offset 15"},
                      BadCase{"event_longer_than_message", header() + eventBytes(4, "xx", 100),
                              "shared-object event of 100 bytes exceeds the message at offset 15"},
                      BadCase{"change_value_cut", header() + eventBytes(4, std::string("\x00\x01k\x00\x3f", 5), 5),
                              "truncated: 8 bytes needed, 1 left at offset 24"},
                      BadCase{"message_name_not_a_string", header() + eventBytes(6, std::string("\x00\x3f\xf0\0\0\0\0\0\0", 9), 9),
                              "shared-object message name is not a string at offset 20"}),
    [](const auto& info) { return std::string(info.param.name); });

// The length lets the decoder step over the three bytes of type 42 and still find the clear event
// (8) behind them.
TEST(SharedObjectMessage, UnknownEventTypesAreSkipped) {
  auto m = rt::rtmp::decodeSharedObjectMessage(header() + eventBytes(42, "zzz", 3) + eventBytes(8, "", 0));
  ASSERT_TRUE(m.ok());
  ASSERT_EQ(m->events.size(), 1u);
  EXPECT_EQ(m->events[0].type, T::Clear);
}

}  // namespace
