/*
 * Checks the app's side of push notifications against a fake SDK and a fake HTTP client. Creating
 * the object sets up the SDK; registering an account then asks the SDK for ids, and a report that
 * brings a token is posted to the web host. Notifications take another way, from the SDK's handler
 * to the debug output and the deep-link callback. The fake keeps the handlers it is given, so a
 * test can play reports whenever it likes, even after the app's object is gone.
 */
#include "app/platform/sdk_push_notification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

// Records what the app asks of the SDK and lets the test play the SDK's reports.
class FakePushSdk final : public rt::push::PushSdk {
 public:
  void setNotificationHandler(rt::push::NotificationHandler handler) override { notify = std::move(handler); }
  void applySettings(const rt::push::PushSdkSettings& s) override { settings = s; }
  // Reports success before returning, so initialisation is complete when start() returns and the
  // loop need not run.
  void initialise(std::string_view id, std::function<void(rt::Status)> done) override {
    appId = std::string(id);
    done(rt::Status());
  }
  void setForeground(bool inFront) override { foreground.push_back(inFront); }
  // The handler is kept after use, which lets a test send several reports for one request.
  void requestIds(rt::push::IdsHandler handler) override { report = std::move(handler); }
  void registerDevice() override { ++deviceRegistrations; }
  void setSubscription(bool on) override { subscription = on; }

  rt::push::NotificationHandler notify;
  // An optional tells "was not called" apart from a call that passed default values.
  std::optional<rt::push::PushSdkSettings> settings;
  std::optional<std::string> appId;
  std::vector<bool> foreground;
  rt::push::IdsHandler report;
  int deviceRegistrations = 0;
  std::optional<bool> subscription;
};

class SdkPushNotificationTest : public ::testing::Test {
 protected:
  SdkPushNotificationTest() {
    // Installed before start(), so that lines written during start-up are caught too. The sink
    // holds this fixture's address, so the destructor has to put the previous sink back before
    // debug_ goes away.
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
    settings_.webHost = "https://site.test:8443";
    settings_.pushAppId = "5eb5a37e-b458-11e3-ac11-000c2940e62c";
  }
  ~SdkPushNotificationTest() override { rt::setDebugSink(std::move(previousSink_)); }

  // One call of the deep-link callback, copied so that it can be checked after the callback has
  // returned.
  struct Link {
    std::string category;
    rt::push::NotificationData data;
  };

  std::unique_ptr<app::SdkPushNotification> start() {
    return std::make_unique<app::SdkPushNotification>(sdk_, http_, settings_,
                                                      [this](std::string_view category, const auto& data) {
                                                        links_.push_back({std::string(category), data});
                                                      });
  }

  // Declared before http_, which is constructed with it.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  FakePushSdk sdk_;
  app::DeploymentSettings settings_;
  std::vector<Link> links_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

TEST_F(SdkPushNotificationTest, StartUpInstallsTheCallbackAppliesTheSettingsAndInitialisesWithTheAppId) {
  auto push = start();
  EXPECT_TRUE(sdk_.notify);
  ASSERT_TRUE(sdk_.settings);
  EXPECT_FALSE(sdk_.settings->autoRegister);
  EXPECT_FALSE(sdk_.settings->inAppAlerts);
  EXPECT_TRUE(sdk_.settings->logging);
  EXPECT_EQ(sdk_.appId, settings_.pushAppId);
  EXPECT_EQ(sdk_.foreground, std::vector<bool>{true});
  // Start-up alone sends nothing; a registration needs both an account and a token.
  EXPECT_TRUE(http_.sent().empty());
}

TEST_F(SdkPushNotificationTest, EveryReportWithATokenSendsOneRegistrationAndOneWithoutSendsNothing) {
  auto push = start();
  push->registerAccount("hana&co", "p=ss word", app::IPushNotification::KIND_PERFORMER);
  EXPECT_EQ(sdk_.deviceRegistrations, 1);
  EXPECT_EQ(sdk_.subscription, true);
  ASSERT_TRUE(sdk_.report);

  // A user id without a token is not enough for a registration.
  sdk_.report({"user-1", ""});
  EXPECT_TRUE(http_.sent().empty());
  sdk_.report({"user-1", "token-A"});
  sdk_.report({"user-1", "token-B"});
  ASSERT_EQ(http_.sent().size(), 2u);
  const auto& first = http_.sent()[0].request;
  EXPECT_EQ(first.method, "POST");
  EXPECT_EQ(first.url, "https://site.test:8443/account/push_regist");
  EXPECT_EQ(first.contentType, "application/x-www-form-urlencoded");
  // The & and = inside the values are escaped, or the server would see extra fields: "hana&co"
  // becomes hana%26co. A blank becomes %20, not a plus sign. The performer kind is sent as sex=1.
  EXPECT_EQ(first.body, "id=hana%26co&pass=p%3Dss%20word&sex=1&terminal=0&regId=token-A");
  EXPECT_EQ(http_.sent()[1].request.body, "id=hana%26co&pass=p%3Dss%20word&sex=1&terminal=0&regId=token-B");

  // The answer has two lines, but the expected debug line ends after "OK": text from the server
  // must not be able to start a line of its own in the output.
  http_.answer(http_.sent()[0].id, 200, "OK\nforged line");
  http_.answer(http_.sent()[1].id, rt::makeError("connection refused"));
  loop_.runPending();
  // Covers every line so far, including those about the sent requests and the failed one: the
  // password must not appear in the debug output.
  for (const auto& line : debug_) EXPECT_EQ(line.find("p=ss"), std::string::npos) << line;
  EXPECT_NE(std::find(debug_.begin(), debug_.end(), "push registration answered 200: OK"), debug_.end());
}

TEST_F(SdkPushNotificationTest, AMemberLoginSendsKindZero) {
  auto push = start();
  push->registerAccount("taro", "taro-demo-2001", app::IPushNotification::KIND_MEMBER);
  sdk_.report({"u", "tok"});
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.body, "id=taro&pass=taro-demo-2001&sex=0&terminal=0&regId=tok");
}

TEST_F(SdkPushNotificationTest, ANotificationGoesToTheDebugOutputAndToTheDeepLinkAsPush) {
  auto push = start();
  // Drops the lines written at start-up, so that the comparison below sees those of the
  // notification alone.
  debug_.clear();
  const rt::push::NotificationData data{{"mode", "chat"}, {"code", "101"}};
  sdk_.notify(data);
  ASSERT_EQ(links_.size(), 1u);
  EXPECT_EQ(links_[0].category, "PUSH");
  EXPECT_EQ(links_[0].data, data);
  // One line for each pair, in the order of the data; sorting by key would put code before mode.
  EXPECT_EQ(debug_, (std::vector<std::string>{"push notification data: mode = chat",
                                              "push notification data: code = 101"}));
}

TEST_F(SdkPushNotificationTest, ForegroundFlagIsPassedOnAndReturned) {
  auto push = start();
  // The result is the flag just passed in, not the former one: start-up had set true, yet this
  // call returns false.
  EXPECT_FALSE(push->setForeground(false));
  EXPECT_TRUE(push->setForeground(true));
  // The first true comes from start-up, the other two values from the calls above.
  EXPECT_EQ(sdk_.foreground, (std::vector<bool>{true, false, true}));
}

TEST_F(SdkPushNotificationTest, AfterDestructionReportsSendNothingAndOpenRequestsAreCancelled) {
  auto push = start();
  push->registerAccount("taro", "taro-demo-2001", app::IPushNotification::KIND_MEMBER);
  sdk_.report({"u", "tok"});
  ASSERT_EQ(http_.openCount(), 1u);
  // Destroying the object has to cancel the request that is still unanswered.
  push.reset();
  EXPECT_EQ(http_.openCount(), 0u);
  // The fake still holds both handlers, as a real SDK might. Calling them now must neither reach
  // the destroyed object nor send anything; the one request counted below is the one from before.
  sdk_.report({"u", "tok2"});
  sdk_.notify({{"k", "v"}});
  EXPECT_EQ(http_.sent().size(), 1u);
  EXPECT_TRUE(links_.empty());
}

}  // namespace
