// Install attribution: started once with a token, events with their tokens, parameters and
// revenue in yen.

#include "app/platform/attribution_controller.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "tests/support/fake_attribution_sdk.h"

namespace {

using app::AttributionController;
using app::AttributionEventSet;

// Each test gets its own SDK and collects debug lines in debug_, while the controller is reached
// through getInstance() and outlives the test.
class Attribution : public ::testing::Test {
 protected:
  // setDebugSink returns the sink it replaces, which is kept so that TearDown can put it back.
  void SetUp() override { previous_ = rt::setDebugSink([this](std::string_view l) { debug_.emplace_back(l); }); }
  void TearDown() override {
    // The controller was given the address of sdk_, a member of this fixture, so it must let go of
    // it before the fixture is destroyed.
    AttributionController::configure(nullptr, {});
    rt::setDebugSink(std::move(previous_));
  }
  testing_support::FakeAttributionSdk sdk_;
  std::vector<std::string> debug_;
  rt::DebugSink previous_;
};

TEST_F(Attribution, StartsOnceInProductionVerboseAndSendsEventsWithTheirTokens) {
  AttributionController::configure(&sdk_, {"abc123def456", "regtok", "paytok"});
  auto& c = AttributionController::getInstance();
  c.start();
  // A repeated start must not reach the SDK again, hence the single entry expected below.
  c.start();
  ASSERT_EQ(sdk_.starts.size(), 1u);
  EXPECT_EQ(sdk_.starts[0].appToken, "abc123def456");
  EXPECT_EQ(sdk_.starts[0].environment, rt::attribution::Environment::Production);
  EXPECT_EQ(sdk_.starts[0].logLevel, rt::attribution::LogLevel::Verbose);

  // The first map arrives as callback parameters and the second as partner parameters, and an
  // event tracked this way carries no revenue.
  c.trackEvent(AttributionEventSet::member_registration, {{"mem_id", "jiro"}}, {{"p", "1"}});
  // The amount is passed on unscaled, 1200 as 1200, and the controller adds the currency code
  // itself.
  c.trackRevenueEvent(AttributionEventSet::complete_payment, 1200);
  ASSERT_EQ(sdk_.events.size(), 2u);
  EXPECT_EQ(sdk_.events[0].token, "regtok");
  EXPECT_EQ(sdk_.events[0].callbackParameters, (rt::attribution::Parameters{{"mem_id", "jiro"}}));
  EXPECT_EQ(sdk_.events[0].partnerParameters, (rt::attribution::Parameters{{"p", "1"}}));
  EXPECT_FALSE(sdk_.events[0].revenue);
  EXPECT_EQ(sdk_.events[1].token, "paytok");
  ASSERT_TRUE(sdk_.events[1].revenue);
  EXPECT_EQ(sdk_.events[1].revenue->amount, 1200);
  EXPECT_EQ(sdk_.events[1].revenue->currency, "JPY");
  // The debug line must name the token as well as the parameters, written as key=value.
  EXPECT_TRUE(std::any_of(debug_.begin(), debug_.end(), [](const std::string& l) {
    return l.find("regtok") != std::string::npos && l.find("mem_id=jiro") != std::string::npos;
  }));
}

TEST_F(Attribution, AnEmptyAppTokenNeverStartsTheSdkAndSendsNothing) {
  // Only the app token is blank here. The event tokens are set, so it is the missing start that
  // keeps the payment event from being sent.
  AttributionController::configure(&sdk_, {"", "regtok", "paytok"});
  AttributionController::getInstance().start();
  AttributionController::getInstance().trackRevenueEvent(AttributionEventSet::complete_payment, 500);
  EXPECT_TRUE(sdk_.starts.empty());
  EXPECT_TRUE(sdk_.events.empty());
}

}  // namespace
