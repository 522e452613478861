/*
 * Exercises PushHub, which delivers a member's notifications to open channels that have said hello
 * with a token registered for that member. A test registers tokens in the seeded state, opens
 * channels, greets through receive() and pushes, while the fixture keeps what each channel was
 * sent. If the hello comes before the push, delivery is immediate; if it comes after, the
 * notification waits for a limited time. The clock is a plain field that tests move by hand.
 */
#include "service/push/push_hub.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "runtime/push/push_messages.h"
#include "seeded_state.h"

namespace {

using svc::PushHub;

constexpr const char* kSeed = R"({"members": [{"code": 2001, "id": "taro", "password": "p", "handle": "たろう"},
                                               {"code": 2002, "id": "jiro", "password": "p", "handle": "じろう"}]})";

class PushHubTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, kSeed);
    ASSERT_TRUE(state_);
    // The hub reads now_ through the callback at each call, so a test ages notifications just by
    // changing the field.
    hub_ = std::make_unique<PushHub>(*state_, [this] { return now_; }, [](std::string_view) {});
  }
  // A device channel whose received messages are kept under `name`.
  PushHub::ChannelId device(const std::string& name) {
    // The name is captured by value because the channel's callback outlives this call.
    return hub_->open([this, name](const std::string& m) { received_[name].push_back(m); });
  }
  void registerToken(const std::string& loginId, const std::string& token) {
    ASSERT_TRUE(state_->registerPush(svc::Role::Member, loginId, "0", token, now_));
  }
  // The texts of the notifications `name` received, each read back as a device reads it.
  std::vector<std::string> texts(const std::string& name) {
    std::vector<std::string> out;
    for (const auto& m : received_[name]) {
      auto data = rt::push::readNotification(m);
      EXPECT_TRUE(data && *data) << m;
      // Expectations do not stop the loop, so an unreadable message is skipped here before its
      // pairs are dereferenced.
      if (!data || !*data) continue;
      std::map<std::string, std::string> pairs((*data)->begin(), (*data)->end());
      // Exactly two distinct keys are allowed, so an extra field in a notification fails the test.
      EXPECT_EQ(pairs.size(), 2u) << m;
      out.push_back(pairs["category"] + ":" + pairs["text"]);
    }
    return out;
  }

  testing_support::TempFolder dir_;
  std::unique_ptr<svc::ServiceState> state_;
  std::unique_ptr<PushHub> hub_;
  std::int64_t now_ = 1'700'000'000;
  std::map<std::string, std::vector<std::string>> received_;
};

TEST_F(PushHubTest, AGreetedDeviceGetsTheMembersNotificationsAndNoOneElses) {
  registerToken("taro", "token-a");
  registerToken("jiro", "token-j");
  const auto a = device("a");
  const auto j = device("j");
  ASSERT_TRUE(hub_->receive(a, rt::push::writeHello("token-a")));
  ASSERT_TRUE(hub_->receive(j, rt::push::writeHello("token-j")));

  auto outcome = hub_->pushToMember(2001, "こんばんは \"50%\"", "admin");
  ASSERT_TRUE(outcome) << outcome.error().describe();
  EXPECT_TRUE(outcome->memberKnown);
  EXPECT_EQ(outcome->devices, 1);
  // devices counts registered tokens and delivered the channels reached; the two differ in the
  // tests below.
  EXPECT_EQ(outcome->delivered, 1);
  EXPECT_EQ(texts("a"), std::vector<std::string>{"admin:こんばんは \"50%\""});
  EXPECT_TRUE(received_["j"].empty());

  const auto sent = state_->sentNotifications(svc::Role::Member, "taro");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].regId, "token-a");
  EXPECT_TRUE(sent[0].delivered);
}

TEST_F(PushHubTest, ANotificationForAnAbsentDeviceWaitsForItsHelloWithinADay) {
  registerToken("taro", "token-a");
  ASSERT_TRUE(hub_->pushToMember(2001, "old", "admin"));
  // The first notification is now 10 seconds short of its lifetime. The later step of 20 makes it
  // 10 seconds too old, while the second is only 20 seconds old.
  now_ += PushHub::kPendingLifetimeSeconds - 10;
  auto outcome = hub_->pushToMember(2001, "recent", "sale");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->devices, 1);
  EXPECT_EQ(outcome->delivered, 0);
  // Index 1 needs two records: a push that reaches no device is recorded too, marked as not
  // delivered.
  EXPECT_FALSE(state_->sentNotifications(svc::Role::Member, "taro")[1].delivered);

  now_ += 20;  // the first is now more than a day old
  const auto a = device("a");
  EXPECT_TRUE(received_["a"].empty());  // nothing before the hello
  ASSERT_TRUE(hub_->receive(a, rt::push::writeHello("token-a")));
  EXPECT_EQ(texts("a"), std::vector<std::string>{"sale:recent"});

  // Handed over once: a second channel of the same device does not get it again.
  const auto again = device("again");
  ASSERT_TRUE(hub_->receive(again, rt::push::writeHello("token-a")));
  EXPECT_TRUE(received_["again"].empty());
}

TEST_F(PushHubTest, EveryRegisteredDeviceGetsItAndAClosedChannelNothing) {
  registerToken("taro", "token-a");
  registerToken("taro", "token-b");
  const auto a = device("a");
  const auto b = device("b");
  ASSERT_TRUE(hub_->receive(a, rt::push::writeHello("token-a")));
  ASSERT_TRUE(hub_->receive(b, rt::push::writeHello("token-b")));
  // Closing the channel leaves the token registered, so the push counts two devices but delivers
  // to one.
  hub_->close(b);
  auto outcome = hub_->pushToMember(2001, "hi", "admin");
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->devices, 2);
  EXPECT_EQ(outcome->delivered, 1);
  EXPECT_EQ(received_["a"].size(), 1u);
  EXPECT_TRUE(received_["b"].empty());
}

TEST_F(PushHubTest, UnknownMembersAndMembersWithoutDevicesAreTold) {
  auto unknown = hub_->pushToMember(9999, "hi", "admin");
  ASSERT_TRUE(unknown);
  // An unknown member is not an error: the call succeeds and the outcome says so, which keeps it
  // apart from a known member with no devices.
  EXPECT_FALSE(unknown->memberKnown);
  auto none = hub_->pushToMember(2002, "hi", "admin");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->memberKnown);
  EXPECT_EQ(none->devices, 0);
}

TEST_F(PushHubTest, OnlyOneWellFormedHelloIsAccepted) {
  for (const char* bad : {"", "hello", "[]", R"({"type":"hello"})", R"({"type":"hello","token":""})",
                          R"({"type":"hello","token":"with space"})", R"({"type":"hello","token":7})",
                          R"({"type":"notification","token":"t"})"}) {
    // Each bad hello gets a fresh channel, so one refusal cannot be the cause of the next.
    const auto channel = device("x");
    EXPECT_FALSE(hub_->receive(channel, bad)) << bad;
    EXPECT_FALSE(hub_->greeted(channel)) << bad;
  }
  const auto channel = device("x");
  // Unknown extra fields do not spoil a hello, so newer devices may send more.
  ASSERT_TRUE(hub_->receive(channel, R"({"type":"hello","token":"t-1","extra":{"ignored":true}})"));
  EXPECT_TRUE(hub_->greeted(channel));
  // A channel greets once; even the same token is refused the second time.
  EXPECT_FALSE(hub_->receive(channel, rt::push::writeHello("t-1")));
  hub_->close(channel);
  EXPECT_FALSE(hub_->greeted(channel));
  // After close() the id no longer works, so a fresh hello cannot revive it.
  EXPECT_FALSE(hub_->receive(channel, rt::push::writeHello("t-1")));
}

}  // namespace
