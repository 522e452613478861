/*
 * Checks the attribution SDK's reporting against a fake HTTP client that records requests and
 * holds them until a test answers them. A test calls start or trackEvent, reads the recorded
 * request through report(index), then settles it with answer(index, status), which also lets the
 * loop deliver the outcome. The instances made by sdk() share one client and one folder, so a
 * later instance sees what an earlier one stored, much like an app restart. Debug lines are
 * captured for the length of each test.
 */
#include "desktop/attribution/http_attribution_sdk.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/temp_folder.h"

namespace {

using rt::text::Json;

constexpr const char* kEndpoint = "https://127.0.0.1:8443/attribution/event";

class HttpAttributionSdkTest : public ::testing::Test {
 protected:
  // The sink's lambda captures the fixture, so TearDown must put the previous sink back before the
  // fixture is destroyed, or a later debug line would write into a dead vector.
  void SetUp() override {
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
  }
  void TearDown() override { rt::setDebugSink(previousSink_); }

  std::unique_ptr<desk::HttpAttributionSdk> sdk() {
    return std::make_unique<desk::HttpAttributionSdk>(http_, rt::store::StoreFolder(folder_.path()), kEndpoint);
  }
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. An unparsable
  // body gives a null Json, so the caller's comparison fails too instead of crashing.
  Json report(std::size_t index) {
    const auto& sent = http_.sent().at(index).request;
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.url, kEndpoint);
    EXPECT_EQ(sent.contentType, "application/json");
    auto doc = rt::text::parseJson(sent.body);
    EXPECT_TRUE(doc) << sent.body;
    return doc ? *doc : Json();
  }
  // The index counts requests across the whole test, whichever SDK instance sent them. Advancing
  // by 0 runs the tasks already due without moving the clock, so the SDK has handled the answer
  // when this returns.
  void answer(std::size_t index, int status) {
    ASSERT_TRUE(http_.answer(http_.sent().at(index).id, status, "OK\n"));
    loop_.advance(0);
  }

  rt::attribution::SdkConfig config_{"lumodemoapp1", rt::attribution::Environment::Production,
                                     rt::attribution::LogLevel::Verbose};
  // Declared before http_, which is built on it; members are initialised in declaration order and
  // destroyed in reverse.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  testing_support::TempFolder folder_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

TEST_F(HttpAttributionSdkTest, TheInstallIsReportedOnceTheEndpointTookIt) {
  {
    auto first = sdk();
    first->start(config_);
    first->start(config_);  // a second start adds nothing
    ASSERT_EQ(http_.sent().size(), 1u);
    EXPECT_EQ(report(0), Json({{"activity", "install"}, {"appToken", "lumodemoapp1"}, {"environment", "production"}}));
    EXPECT_EQ(first->reportsUnderWay(), 1u);
    answer(0, 503);  // refused: still to be reported
    EXPECT_EQ(first->reportsUnderWay(), 0u);
  }
  {
    auto second = sdk();
    second->start(config_);
    ASSERT_EQ(http_.sent().size(), 2u);
    EXPECT_EQ(report(1)["activity"], "install");
    answer(1, 200);
  }
  // The 503 left the install open, so the second instance sent it as request 1. The 200 closed it
  // in the shared folder, so this third instance sends nothing and the count stays at 2.
  auto third = sdk();
  third->start(config_);
  EXPECT_EQ(http_.sent().size(), 2u) << "an install already reported is not reported again";
}

TEST_F(HttpAttributionSdkTest, EventsCarryTheirParametersAndRevenueAndNeedAStartedSdk) {
  auto s = sdk();
  s->trackEvent({"mreg01", {{"mem_id", "taro"}}, {}, std::nullopt});
  EXPECT_TRUE(http_.sent().empty()) << "an event before start() is dropped";

  auto sandbox = config_;
  sandbox.environment = rt::attribution::Environment::Sandbox;
  s->start(sandbox);
  // Request 0 is the install report from start(). Settling it here leaves just the two events,
  // requests 1 and 2, under way at the end of the test.
  answer(0, 200);
  s->trackEvent({"mreg01", {{"mem_id", "taro"}, {"from", "web"}}, {{"partner", "p1"}}, std::nullopt});
  s->trackEvent({"cpay01", {}, {}, rt::attribution::Revenue{1200, "JPY"}});
  ASSERT_EQ(http_.sent().size(), 3u);
  // Comparing the whole object also proves that an event without revenue carries neither a revenue
  // nor a currency key.
  EXPECT_EQ(report(1), Json({{"activity", "event"},
                             {"appToken", "lumodemoapp1"},
                             {"environment", "sandbox"},
                             {"eventToken", "mreg01"},
                             {"callbackParameters", {{"mem_id", "taro"}, {"from", "web"}}},
                             {"partnerParameters", {{"partner", "p1"}}}}));
  const Json payment = report(2);
  EXPECT_EQ(payment["eventToken"], "cpay01");
  // Empty callback parameters are still sent, as an empty object rather than a missing key.
  EXPECT_EQ(payment["callbackParameters"], Json::object());
  EXPECT_EQ(payment["revenue"], 1200.0);
  EXPECT_EQ(payment["currency"], "JPY");
  EXPECT_EQ(s->reportsUnderWay(), 2u);
}

TEST_F(HttpAttributionSdkTest, AnEmptyTokenLeavesItUnstartedAndDroppingTheSdkCancelsItsReports) {
  auto s = sdk();
  s->start({"", rt::attribution::Environment::Production, rt::attribution::LogLevel::Verbose});
  s->trackEvent({"mreg01", {}, {}, std::nullopt});
  EXPECT_TRUE(http_.sent().empty());

  s->start(config_);
  s->trackEvent({"mreg01", {}, {}, std::nullopt});
  // The failed start does not block a later one: install and event are both open, and the event
  // did not wait for the install's answer.
  EXPECT_EQ(http_.openCount(), 2u);
  s.reset();
  EXPECT_EQ(http_.openCount(), 0u);
}

TEST_F(HttpAttributionSdkTest, TheLogLevelDecidesWhatReachesTheDebugOutput) {
  auto quiet = config_;
  quiet.logLevel = rt::attribution::LogLevel::Suppress;
  auto s = sdk();
  s->start(quiet);
  // Under Suppress neither the report nor its refusal may produce a debug line. The 500 also
  // leaves the install unreported, which gives the verbose instance something to send as request
  // 1.
  answer(0, 500);
  EXPECT_TRUE(debug_.empty());

  auto verbose = sdk();  // the refused install is reported again
  verbose->start(config_);
  answer(1, 500);
  bool reportShown = false, refusalShown = false;
  for (const auto& line : debug_) {
    reportShown = reportShown || line.find("\"activity\":\"install\"") != std::string::npos;
    refusalShown = refusalShown || line.find("refused with 500") != std::string::npos;
  }
  EXPECT_TRUE(reportShown);
  EXPECT_TRUE(refusalShown);
}

}  // namespace
