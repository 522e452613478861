/*
 * Checks the JSON messages of the push channel: a notification with its pairs of texts, and a
 * hello that carries a push token. Reading a notification has three outcomes: an error for a
 * malformed message, success with nothing inside for a message of another kind, and success with
 * the data. That is why the tests look at the result first and then at the optional in it.
 */
#include "runtime/push/push_messages.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using rt::push::NotificationData;

TEST(PushMessages, ANotificationReadsBackWithItsTexts) {
  const NotificationData data{{"category", "sale"}, {"text", "50% オフ \"今夜\"\n"}};
  auto read = rt::push::readNotification(rt::push::writeNotification(data));
  ASSERT_TRUE(read) << read.error().describe();
  ASSERT_TRUE(*read);
  EXPECT_EQ(**read, data);
}

TEST(PushMessages, UnknownMembersAreIgnoredAndUnknownKindsSkipped) {
  auto extra = rt::push::readNotification(R"({"type":"notification","id":7,"data":{"text":"a"},"later":[1]})");
  ASSERT_TRUE(extra);
  ASSERT_TRUE(*extra);
  EXPECT_EQ(**extra, (NotificationData{{"text", "a"}}));
  // The data member would be malformed in a notification, but the kind is decided first, so this
  // message is skipped without an error.
  auto other = rt::push::readNotification(R"({"type":"ping","data":5})");
  ASSERT_TRUE(other) << other.error().describe();
  EXPECT_FALSE(*other);
}

TEST(PushMessages, MalformedNotificationsAreRefused) {
  std::string many = R"({"type":"notification","data":{)";
  // Counting up to and including the limit writes one pair too many, with the distinct keys k0, k1
  // and so on, so that no duplicates shrink the set.
  for (std::size_t i = 0; i <= rt::push::kMaxNotificationPairs; ++i)
    many += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":\"v\"";
  many += "}}";
  const std::string longKey =
      R"({"type":"notification","data":{")" + std::string(rt::push::kMaxNotificationKeyBytes + 1, 'k') + R"(":"v"}})";
  // The text alone fills the whole message limit, so the JSON around it pushes the message over.
  const std::string huge =
      R"({"type":"notification","data":{"text":")" + std::string(rt::push::kMaxPushMessageBytes, 'x') + R"("}})";
  // The cases go from broken JSON through wrong types to the size limits. The one with \xff is not
  // a raw literal, because the escape has to become a real byte, one that is not valid UTF-8.
  for (const std::string& bad :
       {std::string(""), std::string("{"), std::string("[]"), std::string(R"("notification")"),
        std::string(R"({"data":{"text":"a"}})"), std::string(R"({"type":1,"data":{}})"),
        std::string(R"({"type":"notification"})"), std::string(R"({"type":"notification","data":["a"]})"),
        std::string(R"({"type":"notification","data":{"text":1}})"),
        std::string(R"({"type":"notification","data":{"text":{"nested":"a"}}})"),
        std::string(R"({"type":"notification","data":{"":"a"}})"), std::string("{\"type\":\"notification\",\"data\":{\"t\":\"\xff\"}}"),
        many, longKey, huge})
    EXPECT_FALSE(rt::push::readNotification(bad)) << bad.substr(0, 80);
}

TEST(PushMessages, AHelloCarriesAPushToken) {
  auto token = rt::push::readHello(rt::push::writeHello("0123abcd"));
  ASSERT_TRUE(token);
  EXPECT_EQ(*token, "0123abcd");
  EXPECT_TRUE(rt::push::isPushToken(std::string(rt::push::kMaxPushTokenBytes, 'a')));
  // A token of exactly the maximum length passes and one byte more fails. Blanks, control
  // characters and bytes outside ASCII are refused as well.
  for (const std::string& bad : {std::string(""), std::string(rt::push::kMaxPushTokenBytes + 1, 'a'),
                                 std::string("a b"), std::string("a\tb"), std::string("\xc3\xa9")})
    EXPECT_FALSE(rt::push::isPushToken(bad)) << bad;
}

}  // namespace
