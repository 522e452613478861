/*
 * Posts JSON reports to AttributionEndpoint and reads back what reached the state's attribution
 * records. The fixture seeds an empty state, configures one app token and fixes the clock, so the
 * receipt time is known. One test follows accepted reports into storage and on into the listing's
 * JSON line; the other runs through refusals and checks at the end that nothing was stored. Both
 * read storage through stored(), which turns a failed read into a test failure.
 */
#include "service/web/attribution_endpoint.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "seeded_state.h"
#include "tests/support/temp_folder.h"

namespace {

using nlohmann::json;

class AttributionEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, "{}");
    ASSERT_TRUE(state_);
    // The one app token the endpoint accepts. It is set before the endpoint is built, so the
    // endpoint has it from the start.
    settings_.attributionAppToken = "lumodemoapp1";
    // Log lines are copied into logged_, because a string_view need not outlive the call that
    // passes it.
    endpoint_ = std::make_unique<svc::web::AttributionEndpoint>(
        *state_, settings_, [] { return std::int64_t{1'800'000'000}; },
        [this](std::string_view line) { logged_.emplace_back(line); });
  }
  // The defaults make an acceptable request apart from the body, so a test names just the part it
  // wants to get wrong.
  svc::http::Response post(std::string body, std::string contentType = "application/json",
                           std::string method = "POST") {
    svc::http::Request r;
    r.method = std::move(method);
    r.path = svc::web::AttributionEndpoint::kPath;
    r.headers.push_back({"Content-Type", std::move(contentType)});
    r.body = std::move(body);
    return endpoint_->handle(r);
  }
  // Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value. A failed
  // read yields an empty list, but it has already failed the test, so it can't pass for "nothing
  // stored".
  std::vector<svc::AttributionRecord> stored() {
    auto records = state_->attributionRecords();
    EXPECT_TRUE(records) << records.error().describe();
    return records ? *records : std::vector<svc::AttributionRecord>{};
  }

  testing_support::TempFolder dir_;
  std::unique_ptr<svc::ServiceState> state_;
  svc::Settings settings_;
  std::unique_ptr<svc::web::AttributionEndpoint> endpoint_;
  std::vector<std::string> logged_;
};

TEST_F(AttributionEndpointTest, StoresAnInstallAndAnEventWithEverythingTheyCarry) {
  EXPECT_EQ(post(R"({"activity":"install","appToken":"lumodemoapp1","environment":"production"})").status, 200);
  EXPECT_EQ(post(R"({"activity":"event","appToken":"lumodemoapp1","environment":"sandbox","eventToken":"cpay01",
                     "callbackParameters":{"mem_id":"taro","note":"初回"},"partnerParameters":{"p":"1"},
                     "revenue":1200,"currency":"JPY"})")
                .status,
            200);

  const auto records = stored();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].activity, "install");
  EXPECT_EQ(records[0].appToken, "lumodemoapp1");
  EXPECT_EQ(records[0].environment, "production");
  // What an install leaves out is stored in a fixed form: an empty event token, "{}" for the
  // parameters and no revenue at all, which differs from a revenue of 0.
  EXPECT_EQ(records[0].eventToken, "");
  EXPECT_EQ(records[0].callbackParameters, "{}");
  EXPECT_FALSE(records[0].revenue);
  // The receipt time comes from the endpoint's clock; the report carries none.
  EXPECT_EQ(records[0].receivedAt, 1'800'000'000);
  EXPECT_EQ(records[1].activity, "event");
  EXPECT_EQ(records[1].environment, "sandbox");
  EXPECT_EQ(records[1].eventToken, "cpay01");
  // Parsed before comparing, so key order and spacing in the stored text do not matter.
  EXPECT_EQ(json::parse(records[1].callbackParameters), json({{"mem_id", "taro"}, {"note", "初回"}}));
  EXPECT_EQ(json::parse(records[1].partnerParameters), json({{"p", "1"}}));
  ASSERT_TRUE(records[1].revenue);
  EXPECT_DOUBLE_EQ(*records[1].revenue, 1200);
  EXPECT_EQ(records[1].currency, "JPY");

  // The admin listing's line carries the same report.
  const json line = json::parse(svc::web::attributionJsonLine(records[1]));
  EXPECT_EQ(line["eventToken"], "cpay01");
  EXPECT_EQ(line["callbackParameters"]["mem_id"], "taro");
  EXPECT_EQ(line["revenue"], 1200.0);
  EXPECT_EQ(line["currency"], "JPY");
  // A report without revenue still has the key in its line, with the value null.
  EXPECT_TRUE(json::parse(svc::web::attributionJsonLine(records[0]))["revenue"].is_null());
}

TEST_F(AttributionEndpointTest, RefusesBadReportsWithAOneLineReasonAndStoresNothing) {
  // The shared fields without their braces, so that a case can append its own. Closed as it is, it
  // lacks an event token, and that is a case too.
  const std::string event = R"("activity":"event","appToken":"lumodemoapp1","environment":"production")";
  // The loop includes 32, so this makes 33 parameters, k0 to k32.
  const std::string manyParameters = [] {
    json p = json::object();
    for (int i = 0; i <= 32; ++i) p["k" + std::to_string(i)] = "v";
    return p.dump();
  }();
  struct Case {
    std::string body;
    int status;
  };
  // The status tells the sort of refusal. A malformed app token is 400, as with 11 characters or
  // capitals, while "otherapp0001" has the right form but is another app's, so it is 403. Revenue
  // and currency must come together: either one alone is 400. The last body puts kMaxBody
  // characters inside one value, so with the JSON around them it is over the limit and gets 413.
  const std::vector<Case> cases = {
      {"", 400},
      {"not json", 400},
      {R"(["install"])", 400},
      {"{" + event + R"(,"eventToken":"mreg01","extra":1})", 400},
      {R"({"activity":"open","appToken":"lumodemoapp1","environment":"production"})", 400},
      {R"({"activity":"install","appToken":"lumodemoapp","environment":"production"})", 400},
      {R"({"activity":"install","appToken":"LUMODEMOAPP1","environment":"production"})", 400},
      {R"({"activity":"install","appToken":"otherapp0001","environment":"production"})", 403},
      {R"({"activity":"install","appToken":"lumodemoapp1","environment":"live"})", 400},
      {R"({"activity":"install","appToken":"lumodemoapp1","environment":"production","eventToken":"mreg01"})", 400},
      {"{" + event + "}", 400},
      {"{" + event + R"(,"eventToken":"mreg012"})", 400},
      {"{" + event + R"(,"eventToken":"MREG01"})", 400},
      {"{" + event + R"(,"eventToken":"mreg01","callbackParameters":["mem_id","taro"]})", 400},
      {"{" + event + R"(,"eventToken":"mreg01","callbackParameters":{"mem_id":2001}})", 400},
      {"{" + event + R"(,"eventToken":"mreg01","callbackParameters":{"":"x"}})", 400},
      {"{" + event + R"(,"eventToken":"mreg01","partnerParameters":)" + manyParameters + "}", 400},
      {"{" + event + R"(,"eventToken":"mreg01","partnerParameters":{"k":")" + std::string(513, 'x') + R"("}})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","revenue":1200})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","currency":"JPY"})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","revenue":-1,"currency":"JPY"})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","revenue":"1200","currency":"JPY"})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","revenue":1e12,"currency":"JPY"})", 400},
      {"{" + event + R"(,"eventToken":"cpay01","revenue":1200,"currency":"jpy"})", 400},
      {"{" + event + ",\"eventToken\":\"mreg01\",\"callbackParameters\":{\"mem_id\":\"\xff\"}}", 400},
      {"{" + event + R"(,"eventToken":"mreg01","callbackParameters":{"k":")" +
           std::string(svc::web::AttributionEndpoint::kMaxBody, 'x') + R"("}})",
       413},
  };
  for (const auto& c : cases) {
    const auto answer = post(c.body);
    // The body is cut to 200 characters in the message, because the oversized case would flood the
    // output.
    EXPECT_EQ(answer.status, c.status) << c.body.substr(0, 200);
    // Needed by the next check: for an empty body find() gives npos and size() - 1 wraps round to
    // the same value, so the comparison would pass.
    ASSERT_FALSE(answer.body.empty());
    // The first line break is also the last character, so the reason is exactly one line.
    EXPECT_EQ(answer.body.find('\n'), answer.body.size() - 1) << answer.body;
  }
  // The body here is a good install report, so the 415, and the 405 below, can come just from the
  // content type and the method.
  EXPECT_EQ(post(R"({"activity":"install","appToken":"lumodemoapp1","environment":"production"})", "text/plain").status,
            415);
  EXPECT_EQ(post(R"({"activity":"install","appToken":"lumodemoapp1","environment":"production"})", "application/json",
                 "GET")
                .status,
            405);
  // Checked once after all the posts, so a single record stored by any refusal above fails the
  // test.
  EXPECT_TRUE(stored().empty());
  EXPECT_FALSE(logged_.empty());
}

}  // namespace
