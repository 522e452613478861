// Install attribution end to end: the desktop's attribution SDK, with the app's default
// tokens, reports to the real service, and the service's admin listing shows each
// report exactly once.

#include <gtest/gtest.h>

#include <QProcess>

#include <vector>

#include "app/platform/deployment_settings.h"
#include "desktop/attribution/http_attribution_sdk.h"
#include "runtime/text/json.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

using rt::text::Json;

class ServiceAttribution : public service_e2e::ServiceTest {
 protected:
  // Each call builds a new SDK on the same store folder, so a second one acts as a later run of
  // the same install.
  std::unique_ptr<desk::HttpAttributionSdk> sdk() {
    return std::make_unique<desk::HttpAttributionSdk>(
        *http_, rt::store::StoreFolder(dir_.path()),
        app::addressOn(service_->web(), desk::HttpAttributionSdk::EVENT_PATH));
  }
  // The assertion repeats the condition because the wait may end without it. A failure here leaves
  // only this helper, not the calling test.
  void settle(const desk::HttpAttributionSdk& sdk) {
    spinUntil([&] { return sdk.reportsUnderWay() == 0; });
    ASSERT_EQ(sdk.reportsUnderWay(), 0u);
  }
  // The stored reports, read with "lumo-service admin attribution".
  std::vector<Json> storedReports() {
    QProcess admin;
    admin.start(LUMO_SERVICE_EXE, {"admin", "--port-file", QString::fromStdString(service_->portFile()), "--token-file",
                                   QString::fromStdString(service_->tokenFile()), "attribution"});
    EXPECT_TRUE(admin.waitForFinished(20'000));
    EXPECT_EQ(admin.exitCode(), 0) << admin.readAllStandardError().toStdString();
    std::vector<Json> reports;
    // The listing is one JSON document per line. Splitting "a\nb\n" gives three pieces, the last
    // one empty, hence the skip.
    for (const QByteArray& line : admin.readAllStandardOutput().split('\n')) {
      if (line.isEmpty()) continue;
      auto doc = rt::text::parseJson(line.toStdString());
      EXPECT_TRUE(doc) << line.toStdString();
      if (doc) reports.push_back(*doc);
    }
    return reports;
  }

  const app::DeploymentSettings defaults_;
};

TEST_F(ServiceAttribution, TheInstallAndBothBusinessEventsAreStoredExactlyOnce) {
  const rt::attribution::SdkConfig config{defaults_.attributionToken, rt::attribution::Environment::Production,
                                          rt::attribution::LogLevel::Verbose};
  {
    // The inner scope destroys this SDK before the next one opens the same folder.
    auto first = sdk();
    // Tracked before start(), this event must not be stored: it would make a fourth report, and
    // its "early" would not match the "taro" expected below.
    first->trackEvent({defaults_.attributionEventMemberRegistration, {{"mem_id", "early"}}, {}, std::nullopt});
    first->start(config);
    first->trackEvent({defaults_.attributionEventMemberRegistration, {{"mem_id", "taro"}}, {}, std::nullopt});
    first->trackEvent({defaults_.attributionEventCompletePayment, {}, {}, rt::attribution::Revenue{1200, "JPY"}});
    settle(*first);
  }
  auto again = sdk();  // the next run of the same install
  // A second start on the same folder must not report the install again, so the total stays at
  // three.
  again->start(config);
  settle(*again);

  const auto reports = storedReports();
  ASSERT_EQ(reports.size(), 3u);
  int installs = 0, registrations = 0, payments = 0;
  // Reports are sorted by content, so their order does not matter. One that fits no branch raises
  // no counter, and the counts at the end then fall short.
  for (const auto& r : reports) {
    EXPECT_EQ(r["appToken"], defaults_.attributionToken);
    EXPECT_EQ(r["environment"], "production");
    if (r["activity"] == "install") {
      ++installs;
    } else if (r["eventToken"] == defaults_.attributionEventMemberRegistration) {
      ++registrations;
      EXPECT_EQ(r["callbackParameters"], Json({{"mem_id", "taro"}}));
      EXPECT_TRUE(r["revenue"].is_null());
    } else if (r["eventToken"] == defaults_.attributionEventCompletePayment) {
      ++payments;
      EXPECT_EQ(r["revenue"], 1200.0);
      EXPECT_EQ(r["currency"], "JPY");
      // An event without parameters is stored with an empty object, whereas missing revenue is
      // stored as null.
      EXPECT_EQ(r["callbackParameters"], Json::object());
    }
  }
  EXPECT_EQ(installs, 1);
  EXPECT_EQ(registrations, 1);
  EXPECT_EQ(payments, 1);
}

TEST_F(ServiceAttribution, AReportWithAnotherAppTokenIsRefusedAndNotStored) {
  auto s = sdk();
  s->start({"otherapp0001", rt::attribution::Environment::Production, rt::attribution::LogLevel::Verbose});
  s->trackEvent({defaults_.attributionEventCompletePayment, {}, {}, rt::attribution::Revenue{1200, "JPY"}});
  // A refused report must also stop being under way, or this would fail.
  settle(*s);
  // An empty list counts as evidence because storedReports() also checks that the admin command
  // succeeded.
  EXPECT_TRUE(storedReports().empty());
}

}  // namespace
