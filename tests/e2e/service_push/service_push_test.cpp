// Push end to end: the desktop push SDK, registered for a member through the real
// /account/push_regist, keeps the service's push channel open; `lumo-service admin push`
// reaches it, the app's handler gets the data, the desktop notification goes to a
// notification service on a private session bus, and activating it is a push launch.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/startup/launch_parameters.h"
#include "app/platform/sdk_push_notification.h"
#include "desktop/push/local_push_sdk.h"
#include "desktop/push/notification_presenter.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

// The notification service of a desktop, as far as the presenter uses it.
class FakeNotificationService final : public QDBusVirtualObject {
 public:
  struct Shown {
    QString summary;
    QString body;
    QStringList actions;
  };
  std::vector<Shown> shown;

  // Accepts just the Notify call with its eight arguments, where 3, 4 and 5 (from zero) are
  // summary, body and the action list. False leaves any other message unhandled.
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != "Notify" || message.arguments().size() != 8) return false;
    const auto args = message.arguments();
    shown.push_back({args[3].toString(), args[4].toString(), args[5].toStringList()});
    // The notification was added just before, so the first id is 40 + 1 = 41, the number the test
    // later puts in its ActionInvoked signal. The cast keeps it an unsigned 32-bit value, as the
    // Notify reply requires.
    connection.send(message.createReply(QVariant::fromValue(uint(40 + shown.size()))));
    return true;
  }
  QString introspect(const QString&) const override { return {}; }
};

// Runs a D-Bus daemon of its own with two connections to it: server_ plays the desktop's
// notification service, and the test opens "app" for the presenter. Calls and signals thus cross a
// real bus without touching the user's session.
class ServicePush : public service_e2e::ServiceTest {
 protected:
  void SetUp() override {
    ServiceTest::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so it has to be checked
    // here before going on.
    if (HasFatalFailure()) return;
    // The address is read from standard output, so error output must not be mixed into it.
    bus_.setProcessChannelMode(QProcess::SeparateChannels);
    // --nofork keeps the daemon as this direct child, so that terminate() in TearDown reaches it;
    // --print-address=1 writes the address to standard output.
    bus_.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus_.waitForStarted(10'000)) << "dbus-daemon (package dbus) is needed";
    spinUntil([&] { return bus_.canReadLine(); });
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    ASSERT_FALSE(address_.isEmpty());
    server_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address_, "notification-service"));
    ASSERT_TRUE(server_->isConnected());
    ASSERT_TRUE(server_->registerVirtualObject(desk::NotificationPresenter::kPath, &service_object_));
    // The name is claimed after the object is in place, so a caller that finds the service also
    // finds its object.
    ASSERT_TRUE(server_->registerService(desk::NotificationPresenter::kService));
  }
  void TearDown() override {
    if (server_) QDBusConnection::disconnectFromBus("notification-service");
    QDBusConnection::disconnectFromBus("app");
    if (bus_.state() != QProcess::NotRunning) {
      bus_.terminate();  // the pid we started
      bus_.waitForFinished(5'000);
    }
    ServiceTest::TearDown();
  }
  // `lumo-service admin push`, as an operator runs it; its exit code.
  int adminPush(const QStringList& args) {
    QProcess admin;
    admin.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    admin.setProcessEnvironment(env);
    admin.start(LUMO_SERVICE_EXE, QStringList{"admin", "--port-file", QString::fromStdString(service_->portFile()),
                                              "--token-file", QString::fromStdString(service_->tokenFile()), "push"} +
                                      args);
    // Waiting here blocks without running the Qt event loop, so a push sent by this command
    // reaches the app in a later spinUntil.
    EXPECT_TRUE(admin.waitForFinished(20'000));
    lastAdminOutput_ = admin.readAll().toStdString();
    // -1 stands for a crash, kept apart from exit code 1, which the test expects for a push the
    // service refuses.
    return admin.exitStatus() == QProcess::NormalExit ? admin.exitCode() : -1;
  }

  QProcess bus_;
  QString address_;
  FakeNotificationService service_object_;
  std::unique_ptr<QDBusConnection> server_;
  std::string lastAdminOutput_;
};

TEST_F(ServicePush, AnAdminPushReachesTheRegisteredDeviceAndItsActivationIsAPushLaunch) {
  std::vector<std::string> toasts;
  std::vector<std::vector<std::string>> launches;
  desk::NotificationPresenter presenter([&](std::string text) { toasts.push_back(std::move(text)); },
                                        [&](std::vector<std::string> args) { launches.push_back(std::move(args)); },
                                        QDBusConnection::connectToBus(address_, "app"));
  // A message takes two paths: this callback has the presenter show it, and SdkPushNotification
  // passes it to the app's handler.
  desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(dir_.path()), {service_->pushUrl(), service_e2e::trustFile()},
                         [&](const rt::push::NotificationData& data) { presenter.show(data); });
  app::DeploymentSettings settings;
  settings.webHost = service_->web();
  std::vector<std::pair<std::string, rt::push::NotificationData>> deepLinks;
  app::SdkPushNotification push(sdk, *http_, settings,
                                [&](std::string_view category, const rt::push::NotificationData& data) {
                                  deepLinks.emplace_back(std::string(category), data);
                                });

  // Before any registration the service knows no device of the member.
  EXPECT_EQ(adminPush({"2001", "early"}), 1);
  EXPECT_NE(lastAdminOutput_.find("409"), std::string::npos) << lastAdminOutput_;

  push.registerAccount("taro", "taro-demo-2001", "0");
  // The registration is answered in the background: push once it has landed.
  int status = 1;
  // Up to 50 tries, ending with the first that succeeds. A refused try delivers nothing, so the
  // counts of one below still hold.
  for (int attempt = 0; attempt < 50 && status != 0; ++attempt) {
    // The counter lives in the lambda: the condition holds on the fifth check, after four rounds
    // of event processing of about 50 ms at most.
    spinUntil([n = 0]() mutable { return ++n > 4; });
    status = adminPush({"2001", "今夜 50% オフ", "sale"});
  }
  ASSERT_EQ(status, 0) << lastAdminOutput_;

  spinUntil([&] { return !deepLinks.empty() && !service_object_.shown.empty(); });
  ASSERT_EQ(deepLinks.size(), 1u);
  EXPECT_EQ(deepLinks[0].first, "PUSH");
  const std::map<std::string, std::string> data(deepLinks[0].second.begin(), deepLinks[0].second.end());
  EXPECT_EQ(data, (std::map<std::string, std::string>{{"category", "sale"}, {"text", "今夜 50% オフ"}}));
  ASSERT_EQ(service_object_.shown.size(), 1u);
  EXPECT_EQ(service_object_.shown[0].body, QStringLiteral("今夜 50% オフ"));
  EXPECT_TRUE(service_object_.shown[0].actions.contains("default"));
  EXPECT_TRUE(toasts.empty());
  EXPECT_TRUE(launches.empty());

  // The user activates it.
  QDBusMessage activated = QDBusMessage::createSignal(desk::NotificationPresenter::kPath,
                                                      desk::NotificationPresenter::kService, "ActionInvoked");
  activated << uint(41) << QStringLiteral("default");
  ASSERT_TRUE(server_->send(activated));
  spinUntil([&] { return !launches.empty(); });
  ASSERT_EQ(launches.size(), 1u);
  ASSERT_EQ(launches[0].size(), 1u);
  EXPECT_EQ(launches[0][0].rfind("notification:", 0), 0u) << launches[0][0];
  const auto launch = app::processInvokeParameter(launches[0]);
  ASSERT_TRUE(launch) << launches[0][0];
  EXPECT_EQ(launch->category, app::ParsedLaunch::PUSH);
  EXPECT_EQ(rt::text::jsonString(std::get<rt::text::Json>(launch->param), "text"), "今夜 50% オフ");

  // A second activation of the same notification is no second launch.
  ASSERT_TRUE(server_->send(activated));
  // There is no event to wait for when nothing should happen, so ten rounds of the loop give a
  // wrong second launch time to show.
  spinUntil([n = 0]() mutable { return ++n > 10; });
  EXPECT_EQ(launches.size(), 1u);
}

}  // namespace
