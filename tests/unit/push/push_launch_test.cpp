/*
 * Follows the data of a desktop notification on its two ways into the app. On activation it
 * travels as a launch argument, which the app's start-up code has to turn back into the same
 * pairs; without a session bus its text goes to a toast callback.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/startup/launch_parameters.h"
#include "desktop/push/notification_presenter.h"

namespace {

// What the app makes of the launch argument of an activated notification.
TEST(PushLaunch, TheAppReadsBackTheNotificationsData) {
  // The texts hold characters that could be mistaken for escapes or separators. A literal %41 must
  // not come back as A, and %zz is no valid escape at all. The empty set still has to yield a JSON
  // object.
  const std::vector<rt::push::NotificationData> cases = {
      {{"category", "admin"}, {"text", "hello"}},
      {{"text", "50%オフ %41 %zz + & = ?"}},
      {{"text", "\"quoted\" \\ back\nslash"}, {"url", "orvencast://chat?mode=m&id=a&pass=b&code=1"}},
      {},
  };
  for (const auto& data : cases) {
    const std::string argument = desk::pushLaunchArgument(data);
    ASSERT_EQ(argument.rfind("notification:", 0), 0u) << argument;
    const auto launch = app::processInvokeParameter({argument});
    ASSERT_TRUE(launch) << argument;
    EXPECT_EQ(launch->category, app::ParsedLaunch::PUSH);
    const auto& json = std::get<rt::text::Json>(launch->param);
    ASSERT_TRUE(json.is_object()) << argument;
    // The loop below finds missing or altered pairs; comparing the sizes also finds surplus ones.
    EXPECT_EQ(json.size(), data.size()) << argument;
    for (const auto& [key, value] : data) EXPECT_EQ(rt::text::jsonString(json, key, "<missing>"), value) << argument;
  }
}

// Without a notification service on a session bus the text goes to the app's toast.
TEST(PushLaunch, WithoutASessionBusTheTextIsAToast) {
  std::vector<std::string> toasts;
  int launches = 0;
  // No connection of this name was ever opened, so Qt hands out one that is not connected,
  // whatever bus the test machine has.
  desk::NotificationPresenter presenter([&](std::string text) { toasts.push_back(std::move(text)); },
                                        [&](std::vector<std::string>) { ++launches; },
                                        QDBusConnection(QStringLiteral("no bus")));
  presenter.show({{"category", "admin"}, {"text", "メンテナンスのお知らせ"}});
  presenter.show({{"category", "admin"}});  // nothing to show
  EXPECT_EQ(toasts, std::vector<std::string>{"メンテナンスのお知らせ"});
  EXPECT_EQ(launches, 0);
}

}  // namespace
