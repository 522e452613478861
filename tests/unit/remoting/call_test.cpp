// Answer targets and finding the answer to a call.

#include <gtest/gtest.h>

#include <optional>

#include "runtime/net/remoting/call.h"

namespace {

using rt::amf0::Value;
using rt::remoting::Answer;
using rt::remoting::AnswerTarget;

// An expected value of nullopt means that the target has to be refused.
struct TargetCase {
  const char* target;
  std::optional<AnswerTarget> expected;
};

// GoogleTest finds this overload by the argument's type and prints the target in place of the raw
// bytes of the struct.
void PrintTo(const TargetCase& c, std::ostream* os) { *os << '"' << c.target << '"'; }

class AnswerTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(AnswerTargets, Parse) {
  const auto parsed = rt::remoting::parseAnswerTarget(GetParam().target);
  const auto& expected = GetParam().expected;
  // Stops the test on a mismatch, so that parsed is not dereferenced below when it is empty.
  ASSERT_EQ(parsed.has_value(), expected.has_value());
  if (expected) {
    EXPECT_EQ(parsed->callId, expected->callId);
    EXPECT_EQ(parsed->kind, expected->kind);
  }
}

// The call id has to fit into 32 bits: 4294967295 is the largest, and 4294967296 must be refused,
// not wrapped round to 0. The target must match as a whole, so a missing slash, an id that is
// empty, signed or not a number, and anything after the last word are refused. onDebugEvents has
// the right form but is not an answer.
INSTANTIATE_TEST_SUITE_P(
    Remoting, AnswerTargets,
    ::testing::Values(TargetCase{"/1/onResult", AnswerTarget{1, Answer::Kind::Result}},
                      TargetCase{"/12/onStatus", AnswerTarget{12, Answer::Kind::Fault}},
                      TargetCase{"/4294967295/onResult", AnswerTarget{4294967295u, Answer::Kind::Result}},
                      TargetCase{"/4294967296/onResult", std::nullopt}, TargetCase{"/1/onDebugEvents", std::nullopt},
                      TargetCase{"1/onResult", std::nullopt}, TargetCase{"//onResult", std::nullopt},
                      TargetCase{"/x1/onResult", std::nullopt}, TargetCase{"/-1/onResult", std::nullopt},
                      TargetCase{"/1/onResult/more", std::nullopt}, TargetCase{"/1", std::nullopt},
                      TargetCase{"", std::nullopt}));

TEST(FindAnswer, PicksTheMessageOfTheCall) {
  rt::remoting::Packet packet;
  packet.messages.push_back({"/1/onResult", "null", Value("first")});
  packet.messages.push_back({"/2/onStatus", "null", Value::object({{"description", Value("bad")}})});

  // Asking for call 2 first shows that the message is found by the id in its target, not by its
  // place in the packet.
  auto second = rt::remoting::findAnswer(packet, 2);
  ASSERT_TRUE(second.ok());
  EXPECT_EQ(second->kind, Answer::Kind::Fault);
  EXPECT_EQ(second->body["description"].text(), "bad");

  auto first = rt::remoting::findAnswer(packet, 1);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->kind, Answer::Kind::Result);
  EXPECT_EQ(first->body.text(), "first");

  // A packet without a message for the call is an error, which lets the caller tell it from a
  // fault sent by the server.
  EXPECT_FALSE(rt::remoting::findAnswer(packet, 3).ok());
}

}  // namespace
