/*
 * Runs a DiaAction on a virtual clock against a fake HTTP client, so that half-hour periods pass
 * at once and each request can be read and answered by hand. The fixture starts the timer with a
 * callback that collects the credited answers, and it redirects the debug output into a list. The
 * tests advance the loop until a period ends, answer the request that went out, and let the loop
 * deliver that answer. They then compare requests, callback and log lines. Settings are changed
 * before the action is made.
 */
#include "app/performer/dia_action.h"

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::performer::DiaAction;

// Virtual loop time is in milliseconds, so a half-hour period is 30 * 60,000 = 1,800,000.
constexpr rt::TimeMs kMinute = 60 * 1000;

class DiaActionTest : public ::testing::Test {
 protected:
  DiaActionTest() {
    // The sink captures the fixture, so it must not outlive it. The sink that was set before is
    // kept for the destructor.
    previousSink_ = rt::setDebugSink([this](std::string_view line) { debug_.emplace_back(line); });
    settings_.webHost = "https://web.test";
    settings_.diamondHost = "https://dia.test:8443";
  }
  ~DiaActionTest() override { rt::setDebugSink(std::move(previousSink_)); }

  // The 101 comes back as performerCode in the request body and member as memberCode. The callback
  // holds the fixture, so the returned action has to go first, as a local of the test body does.
  std::unique_ptr<DiaAction> startFor(std::int64_t member) {
    auto dia = std::make_unique<DiaAction>(loop_, http_, settings_, member, 101);
    dia->startDiaTimer([this](const std::string& answer) { credited_.push_back(answer); });
    return dia;
  }

  rt::VirtualLoop loop_;
  // Built from loop_, so it has to stay declared after it: members are initialised in the order of
  // their declaration.
  testing_support::FakeHttpClient http_{loop_};
  app::DeploymentSettings settings_;
  std::vector<std::string> credited_;
  std::vector<std::string> debug_;
  rt::DebugSink previousSink_;
};

TEST_F(DiaActionTest, TwentyNineMinutesRequestNothingSixtyOneRequestTwo) {
  auto dia = startFor(2001);
  loop_.advance(29 * kMinute);
  EXPECT_TRUE(http_.sent().empty());
  // 29 + 32 = 61 minutes in all, which passes the ends of two periods, at 30 and at 60 minutes.
  loop_.advance(32 * kMinute);
  ASSERT_EQ(http_.sent().size(), 2u);
  const auto& request = http_.sent()[0].request;
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, "https://dia.test:8443/account/performer/diamond/add_diamond.php");
  EXPECT_EQ(request.contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(request.body, "performerCode=101&memberCode=2001");
  EXPECT_TRUE(dia->running());
}

// With a 20 second period the first request comes at exactly 20,000 ms and not 1 ms sooner.
// Another 40,000 ms reach the ends at 40 and 60 seconds, which makes three.
TEST_F(DiaActionTest, TheDeploymentsPeriodReplacesTheThirtyMinutes) {
  settings_.diamondPeriodSeconds = 20;
  auto dia = startFor(2001);
  loop_.advance(19'999);
  EXPECT_TRUE(http_.sent().empty());
  loop_.advance(1);
  EXPECT_EQ(http_.sent().size(), 1u);
  loop_.advance(40'000);
  EXPECT_EQ(http_.sent().size(), 3u);
}

TEST_F(DiaActionTest, ACreditedDiamondRunsTheCallbackAndEveryStepIsLogged) {
  auto dia = startFor(2001);
  loop_.advance(30 * kMinute);
  ASSERT_EQ(http_.sent().size(), 1u);
  http_.answer(http_.sent()[0].id, 200, "success=1&diamonds=3");
  // The answer is delivered by the loop, so the callback and the last log lines are there only
  // after this call.
  loop_.runPending();
  EXPECT_EQ(credited_, std::vector<std::string>{"success=1&diamonds=3"});
  // The whole log in order, from the start of the timer to the result. The result line bears the
  // [ERROR] tag for success=1 too.
  EXPECT_EQ(debug_, (std::vector<std::string>{"[LOG]\tstart dia timer", "[LOG]\tadd dia", "[LOG]\ttavidia send status\t200",
                                              "[LOG]\tonget dia", "[ERROR]\tDia result: 1"}));
}

struct AnswerCase {
  const char* name;
  rt::Result<rt::http::Response> answer;
  // The newest debug line once the answer has been handled. It tells the ways of failing apart,
  // since none of them runs the callback.
  std::string lastLine;
};
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class DiaAnswers : public DiaActionTest, public ::testing::WithParamInterface<AnswerCase> {};

// An answer that credits nothing must not end the timer: the second request at 60 minutes shows
// that the next period ran on.
TEST_P(DiaAnswers, CreditNothingAndTheTimerGoesOn) {
  auto dia = startFor(2001);
  loop_.advance(30 * kMinute);
  http_.answer(http_.sent()[0].id, GetParam().answer);
  loop_.runPending();
  EXPECT_TRUE(credited_.empty());
  ASSERT_FALSE(debug_.empty());
  EXPECT_EQ(debug_.back(), GetParam().lastLine);
  loop_.advance(30 * kMinute);
  EXPECT_EQ(http_.sent().size(), 2u);
}

// An empty answer has no result to log, so the line before it stays the last. In success=1&x=%zz
// the percent sign is the 13th character, hence offset 12, and the success=1 before it credits
// nothing. A 400 is logged by its status alone, whatever its body says.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiaAnswers,
    ::testing::Values(AnswerCase{"too_early_for_the_pair", testing_support::httpResponse(200, "success=0"), "[ERROR]\tDia result: 0"},
                      AnswerCase{"empty_answer", testing_support::httpResponse(200, ""), "[LOG]\tonget dia"},
                      AnswerCase{"unreadable_answer", testing_support::httpResponse(200, "success=1&x=%zz"),
                                 "[ERROR]\tDia answer unreadable: percent sign without two hexadecimal digits at offset 12"},
                      AnswerCase{"refusal_status", testing_support::httpResponse(400, "success=0&reason=codes"),
                                 "[LOG]\ttavidia ioerror HTTP status 400"},
                      AnswerCase{"transport_failure", rt::makeError("connection refused"),
                                 "[LOG]\ttavidia ioerror connection refused"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 20 minutes before the stop do not count towards the new period. The request comes 30 minutes
// after the restart, at minute 70 of the clock, and not after the missing 10.
TEST_F(DiaActionTest, ARestartedTwoShotStartsANewPeriod) {
  auto dia = startFor(2001);
  loop_.advance(20 * kMinute);
  dia->stopDiaTimer();
  EXPECT_FALSE(dia->running());
  loop_.advance(20 * kMinute);
  EXPECT_TRUE(http_.sent().empty());
  dia->startDiaTimer([](const std::string&) {});
  loop_.advance(29 * kMinute);
  EXPECT_TRUE(http_.sent().empty());
  loop_.advance(1 * kMinute);
  EXPECT_EQ(http_.sent().size(), 1u);
}

// The request is left unanswered, so it is still open when its owner goes. Destroying the action
// must take it back, or an answer could arrive for an object that is gone.
TEST_F(DiaActionTest, DroppingItCancelsTheRequestUnderWay) {
  auto dia = startFor(2001);
  loop_.advance(30 * kMinute);
  ASSERT_EQ(http_.openCount(), 1u);
  dia.reset();
  EXPECT_EQ(http_.openCount(), 0u);
}

TEST_F(DiaActionTest, WithoutItsOwnHostTheDiamondGoesToTheWebHost) {
  // An empty diamondHost selects webHost, while the path of the request stays the same.
  settings_.diamondHost.clear();
  auto dia = startFor(2002);
  loop_.advance(30 * kMinute);
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.url, "https://web.test/account/performer/diamond/add_diamond.php");
}

}  // namespace
