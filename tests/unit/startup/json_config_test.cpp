/*
 * Checks how a record takes its members from one section of a fetched JSON document. Constructing
 * a record sends a GET unless the document for that address is already held, so a test builds the
 * record first, then supplies the outcome with answerLast or failLast, and then looks at the
 * record and its callbacks. Later records for the same address share the held document and are
 * filled, or fail, during construction. Failures show up both in the record's own failure callback
 * and in the fixture's global error list.
 */
#include "app/utils/json_config.h"

#include "app/startup/url_json.h"
#include "tests/unit/startup/startup_fixture.h"

namespace {

using app::JsonConfig;
using startup_test::StartupTest;

constexpr const char* kAddress = "https://web.test/doc.json";
// Two sections in one body let one reply serve records for "main" and for "other".
constexpr const char* kDocument = R"({"main":{"a":"x","b":2,"c":{"d":true}},"other":{"e":"y"}})";

class JsonConfigTest : public StartupTest {};

TEST_F(JsonConfigTest, FetchesTheAddressAndTakesEveryMemberOfTheSection) {
  JsonConfig record(kAddress, "main");
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].request.method, "GET");
  EXPECT_EQ(sent()[0].request.url, kAddress);
  int runs = 0;
  // Comparing addresses shows that the callback receives the record itself, not a copy.
  record.refer([&](const JsonConfig& filled) {
    ++runs;
    EXPECT_EQ(&filled, &record);
  });
  EXPECT_FALSE(record.loaded());
  answerLast(200, kDocument);
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(record.loaded());
  // Comparing parsed values keeps the check independent of formatting, and covers the number and
  // the nested object too.
  EXPECT_EQ(record.members(), rt::text::parseJson(R"({"a":"x","b":2,"c":{"d":true}})").value());
  EXPECT_EQ(record.text("a"), "x");
  EXPECT_EQ(record.text("b"), std::nullopt) << "a number is no text";
  EXPECT_TRUE(globalErrors().empty());
}

TEST_F(JsonConfigTest, WithoutAKeyTakesTheWholeDocument) {
  JsonConfig record(kAddress, std::nullopt);
  answerLast(200, kDocument);
  ASSERT_TRUE(record.loaded());
  EXPECT_EQ(record.members(), rt::text::parseJson(kDocument).value());
}

TEST_F(JsonConfigTest, ASecondRecordForTheAddressFillsFromTheCacheAtOnce) {
  JsonConfig first(kAddress, "main");
  answerLast(200, kDocument);
  // The cache goes by address and holds the whole document, so "other" is found although the first
  // record asked only for "main".
  JsonConfig second(kAddress, "other");
  EXPECT_EQ(sent().size(), 1u) << "no second fetch";
  EXPECT_TRUE(second.loaded()) << "filled during construction";
  int runs = 0;
  second.refer([&](const JsonConfig&) { ++runs; });
  EXPECT_EQ(runs, 1) << "an already filled record runs its callback at once";
  EXPECT_EQ(second.text("e"), "y");
}

TEST_F(JsonConfigTest, ACallbackRunsAtMostOnceAndAnEmptyOneIsIgnored) {
  JsonConfig record(kAddress, "main");
  int runs = 0;
  record.refer([&](const JsonConfig&) { ++runs; });
  record.refer(nullptr);  // keeps the registered one
  answerLast(200, kDocument);
  // Lets more virtual time pass so that a second run would show up in the count.
  loop_.advance(10'000);
  EXPECT_EQ(runs, 1);
}

TEST_F(JsonConfigTest, NamedFieldsTakeOnlyMembersOfExactlyThoseNames) {
  // A member must match a known name including its leading underscore, so "call_topPage" and
  // "_unknown" are dropped. The field method takes the name without that underscore:
  // "call_topPage" reads "_call_topPage".
  app::URLJson record(kAddress, "nira");
  answerLast(200, R"({"nira":{"_call_topPage":"https://t/","call_topPage":"no","_unknown":"no","_notify_buyPoint":"buy"}})");
  ASSERT_TRUE(record.loaded());
  EXPECT_EQ(record.members(), rt::text::parseJson(R"({"_call_topPage":"https://t/","_notify_buyPoint":"buy"})").value());
  EXPECT_EQ(record.field("call_topPage"), "https://t/");
  EXPECT_EQ(record.field("notify_logoutMem"), std::nullopt);
}

TEST_F(JsonConfigTest, DroppingARecordCancelsItsFetch) {
  {
    // The inner scope destroys the record while its request is still open, which must take the
    // open count from 1 to 0.
    JsonConfig record(kAddress, "main");
    EXPECT_EQ(http_.openCount(), 1u);
  }
  EXPECT_EQ(http_.openCount(), 0u);
}

struct FailureCase {
  const char* name;
  int status;  // 0: transport failure
  const char* body;
  const char* error;  // part of the global error line
};
// GoogleTest finds this by argument-dependent lookup and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class JsonConfigFailure : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(JsonConfigFailure, GoesToTheGlobalErrorHandlerAndTheFailureCallbackNeverTheCallback) {
  const auto& c = GetParam();
  JsonConfig record(kAddress, "main");
  bool ran = false;
  std::vector<std::string> failures;
  record.refer([&](const JsonConfig&) { ran = true; });
  record.onFailure([&](const rt::Error& e) { failures.push_back(e.describe()); });
  if (c.status == 0)
    failLast();
  else
    answerLast(c.status, c.body);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(record.loaded());
  EXPECT_TRUE(record.failed());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find(c.error), std::string::npos) << failures[0];
  // Registered after the failure, it runs at once.
  int late = 0;
  record.onFailure([&](const rt::Error&) { ++late; });
  EXPECT_EQ(late, 1);
  const auto errors = globalErrors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find(c.error), std::string::npos) << errors[0];
  EXPECT_TRUE(debugHas("[ERROR]\tUncaught Error"));
}

// The 404 row carries a body that would fill the record, so the status alone must refuse it. A
// section that is missing and one that is not an object give the same message.
INSTANTIATE_TEST_SUITE_P(
    Table, JsonConfigFailure,
    ::testing::Values(FailureCase{"TransportFailure", 0, "", "connection refused"},
                      FailureCase{"ErrorStatus", 404, R"({"main":{}})", "HTTP status 404"},
                      FailureCase{"NotJson", 200, "<html>", "invalid JSON"},
                      FailureCase{"MissingSection", 200, R"({"other":{}})", "config key: main is not exists."},
                      FailureCase{"SectionNotAnObject", 200, R"({"main":"x"})", "config key: main is not exists."}),
    [](const auto& info) { return std::string(info.param.name); });

// The failure for "tavi" comes during construction, since the document is already held. It also
// evicts that document, so the third record has to wait for a second request even though "main"
// had been there.
TEST_F(JsonConfigTest, AMissingSectionOfACachedDocumentFailsAtOnceAndDropsTheDocument) {
  JsonConfig first(kAddress, "main");
  answerLast(200, kDocument);
  JsonConfig missing(kAddress, "tavi");
  EXPECT_FALSE(missing.loaded());
  EXPECT_TRUE(missing.failed());
  ASSERT_EQ(globalErrors().size(), 1u);
  EXPECT_NE(globalErrors()[0].find("config key: tavi is not exists."), std::string::npos);
  // A record made again fetches the document afresh, so a retry can see a fixed one.
  JsonConfig again(kAddress, "main");
  EXPECT_FALSE(again.loaded());
  EXPECT_EQ(sent().size(), 2u);
}

}  // namespace
