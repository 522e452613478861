// Remoting packets against bytes written from the format's rules.

#include <gtest/gtest.h>

#include "runtime/net/remoting/call.h"
#include "runtime/net/remoting/packet.h"
#include "tests/unit/amf0/hex.h"

namespace {

using amf0_test::hex;
using rt::amf0::Value;
using rt::remoting::Packet;

// A call of "jp.x.op" with the arguments (16605, 42) as call 1.
const std::string kRequest = hex(
    "00 00"                          // version 0
    "00 00"                          // no headers
    "00 01"                          // one message
    "00 07 6A 70 2E 78 2E 6F 70"     // target "jp.x.op"
    "00 02 2F 31"                    // response "/1"
    "00 00 00 17"                    // body length 23
    "0A 00 00 00 02"                 // [ 16605, 42 ]
    "00 40 D0 37 40 00 00 00 00"
    "00 40 45 00 00 00 00 00 00");

// An answer with a must-understand header and bodies of unknown length (-1).
const std::string kAnswer = hex(
    "00 00"
    "00 01"
    "00 04 43 72 65 64 01 FF FF FF FF 05"                 // header "Cred", must understand, null
    "00 02"
    "00 0B 2F 31 2F 6F 6E 52 65 73 75 6C 74 00 04 6E 75 6C 6C FF FF FF FF 02 00 02 6F 6B"  // "/1/onResult" "ok"
    "00 0B 2F 32 2F 6F 6E 53 74 61 74 75 73 00 04 6E 75 6C 6C 00 00 00 04 03 00 00 09");   // "/2/onStatus" {}

TEST(Packet, RequestIsEncodedToTheBytes) {
  // Call id 1 turns into the response "/1". The stated body length follows from the arguments: 5
  // bytes for the array marker and count, plus 9 for each of two numbers, makes 23.
  auto bytes = rt::remoting::encodePacket(rt::remoting::makeRequest("jp.x.op", 1, {Value(16605), Value(42)}));
  ASSERT_TRUE(bytes.ok()) << bytes.error().describe();
  EXPECT_EQ(*bytes, kRequest);
}

TEST(Packet, RequestBytesDecode) {
  auto packet = rt::remoting::decodePacket(kRequest);
  ASSERT_TRUE(packet.ok()) << packet.error().describe();
  ASSERT_EQ(packet->messages.size(), 1u);
  EXPECT_EQ(packet->messages[0].target, "jp.x.op");
  EXPECT_EQ(packet->messages[0].response, "/1");
  EXPECT_EQ(packet->messages[0].body, Value::array({Value(16605), Value(42)}));
}

TEST(Packet, AnswerWithHeadersAndUnknownLengthsDecodes) {
  auto packet = rt::remoting::decodePacket(kAnswer);
  ASSERT_TRUE(packet.ok()) << packet.error().describe();
  ASSERT_EQ(packet->headers.size(), 1u);
  EXPECT_EQ(packet->headers[0].name, "Cred");
  EXPECT_TRUE(packet->headers[0].mustUnderstand);
  EXPECT_TRUE(packet->headers[0].value.isNull());
  ASSERT_EQ(packet->messages.size(), 2u);
  EXPECT_EQ(packet->messages[0].target, "/1/onResult");
  EXPECT_EQ(packet->messages[0].response, "null");
  // This body states its length as -1, so the decoder has to find its end by reading the value;
  // the next message is found only if it stops at the right byte.
  EXPECT_EQ(packet->messages[0].body.text(), "ok");
  EXPECT_EQ(packet->messages[1].body, Value::object());

  // Compares the decoded packets and not the bytes: encoding can write a real length where the
  // original had -1, so the bytes may differ while the content must not.
  auto again = rt::remoting::encodePacket(*packet);
  ASSERT_TRUE(again.ok());
  auto back = rt::remoting::decodePacket(*again);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(*back, *packet);
}

TEST(Packet, EveryTruncationIsRefused) {
  // Tries each prefix from the empty one to the one lacking just the last byte. The full length is
  // left out, because it decodes.
  for (std::size_t length = 0; length < kAnswer.size(); ++length) {
    auto packet = rt::remoting::decodePacket(std::string_view(kAnswer).substr(0, length));
    ASSERT_FALSE(packet.ok()) << "prefix of " << length << " bytes";
    // An error may point at the end of the given bytes, but not beyond it.
    EXPECT_LE(packet.error().offset, length) << packet.error().describe();
  }
}

// The offset counts bytes from 0 and is where the error must be reported.
struct BadPacket {
  const char* name;
  std::string bytes;
  std::size_t offset;
};

// Shows the case's name, because the bytes are mostly unprintable.
void PrintTo(const BadPacket& c, std::ostream* os) { *os << c.name; }

class BadPackets : public ::testing::TestWithParam<BadPacket> {};

TEST_P(BadPackets, AreRefusedAtTheirOffset) {
  auto packet = rt::remoting::decodePacket(GetParam().bytes);
  ASSERT_FALSE(packet.ok());
  EXPECT_EQ(packet.error().offset, GetParam().offset) << packet.error().describe();
}

// In the cases with a message the body starts at byte 16: 6 bytes of version and counts, 3 each
// for target and response, 4 for the length. A stated length of 1 for a 3-byte string fails at 17,
// where the body should have ended; a stated length of 4 with a 1-byte null fails at 17 too, where
// the surplus begins. A length past the end and an AMF3 body are refused at 16. A count of 65535
// messages with none present fails at 6, where the first is missing.
INSTANTIATE_TEST_SUITE_P(
    Remoting, BadPackets,
    ::testing::Values(
        BadPacket{"unknown_version", hex("00 07 00 00 00 00"), 0},
        BadPacket{"body_longer_than_stated", hex("00 00 00 00 00 01 00 01 61 00 01 62 00 00 00 01 02 00 00"), 17},
        BadPacket{"body_shorter_than_stated", hex("00 00 00 00 00 01 00 01 61 00 01 62 00 00 00 04 05 05 05 05"), 17},
        BadPacket{"body_length_past_end", hex("00 00 00 00 00 01 00 01 61 00 01 62 7F FF FF FF 05"), 16},
        BadPacket{"amf3_body", hex("00 03 00 00 00 01 00 01 61 00 01 62 FF FF FF FF 11 06 01"), 16},
        BadPacket{"bytes_after_last_message", hex("00 00 00 00 00 00 05"), 6},
        BadPacket{"huge_message_count", hex("00 00 00 00 FF FF"), 6}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Packet, ReferencesDoNotReachAcrossBodies) {
  // Message 1 refers to the object of message 0: each body has its own table.
  const std::string bytes = hex(
      "00 00 00 00 00 02"
      "00 01 61 00 01 62 00 00 00 04 03 00 00 09"
      "00 01 61 00 01 62 00 00 00 03 07 00 00");
  // With one table for the whole packet, reference 0 would find the first message's empty object
  // and the packet would decode.
  auto packet = rt::remoting::decodePacket(bytes);
  ASSERT_FALSE(packet.ok());
  // The version and counts take 6 bytes, message 0 takes 14, and 10 more precede the body of
  // message 1, so its reference stands at byte 30.
  EXPECT_EQ(packet.error().offset, 30u) << packet.error().describe();
}

}  // namespace
