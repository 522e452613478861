/*
 * Checks when a posted pair of performer and member earns a diamond. The endpoint asks a callback
 * whether the pair is in a two-shot, and a clock for the time; both read fixture fields, so a test
 * changes twoShots_ or now_ between posts to steer the next answer. Results are checked in the
 * answer, in the stored credits and in the performer's balance. A parameterised suite built on the
 * same fixture covers the requests that must credit nothing.
 */
#include "service/web/diamond_endpoint.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "seeded_state.h"
#include "tests/support/temp_folder.h"

namespace {

using svc::DiamondCredit;

constexpr std::int64_t kGap = 15;
constexpr std::int64_t kStart = 1'700'000'000;

class DiamondEndpointTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, R"({
      "performers": [{"code": 101, "id": "hana", "password": "hana-pass-101", "handle": "はな"}],
      "members": [{"code": 2001, "id": "taro", "password": "taro-pass-2001", "handle": "たろう"},
                  {"code": 2002, "id": "jiro", "password": "jiro-pass-2002", "handle": "じろう"}]})");
    ASSERT_TRUE(state_);
    // Both callbacks look at the fixture when they are called, so a change to twoShots_ or now_
    // takes effect at the next post without a new endpoint.
    endpoint_ = std::make_unique<svc::web::DiamondEndpoint>(
        *state_, [this](std::int64_t p, std::int64_t m) { return twoShots_.count({p, m}) > 0; }, kGap,
        [this] { return now_; }, [](std::string_view) {});
  }
  svc::http::Response post(std::string body, std::string type = "application/x-www-form-urlencoded") {
    svc::http::Request r;
    r.method = "POST";
    r.path = svc::web::DiamondEndpoint::kPath;
    r.headers.push_back({"Content-Type", std::move(type)});
    r.body = std::move(body);
    return endpoint_->handle(r);
  }
  // A failed read is reported here and returns an empty list, so the tests can compare credits
  // without handling errors.
  std::vector<DiamondCredit> credits() {
    auto all = state_->diamondCredits();
    EXPECT_TRUE(all) << all.error().describe();
    return all ? *all : std::vector<DiamondCredit>{};
  }

  testing_support::TempFolder dir_;
  std::unique_ptr<svc::ServiceState> state_;
  std::unique_ptr<svc::web::DiamondEndpoint> endpoint_;
  // Pairs are performer first, then member. Member 2002 is a seeded account but is in no pair,
  // which one of the refusals relies on.
  std::set<std::pair<std::int64_t, std::int64_t>> twoShots_{{101, 2001}};
  std::int64_t now_ = kStart;
};

TEST_F(DiamondEndpointTest, APairInATwoShotEarnsOneDiamondAGapAndEachIsKept) {
  EXPECT_EQ(post("performerCode=101&memberCode=2001").body, "success=1&diamonds=1");
  // 14 seconds after the first credit, one short of the gap of 15.
  now_ += kGap - 1;
  EXPECT_EQ(post("performerCode=101&memberCode=2001").body, "success=0") << "within the gap";
  // Exactly 15 seconds after it, and that is already enough: the gap's end counts as outside. The
  // refused post in between has not restarted the wait.
  now_ += 1;
  EXPECT_EQ(post("performerCode=101&memberCode=2001").body, "success=1&diamonds=2");
  const auto kept = credits();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(std::make_tuple(kept[0].performerCode, kept[0].memberCode, kept[0].creditedAt),
            std::make_tuple(101, 2001, kStart));
  EXPECT_EQ(kept[1].creditedAt, kStart + kGap);
  // The balance must agree with the number of credits kept.
  EXPECT_EQ(state_->performer(101)->diamonds, 2);
}

struct Refusal {
  const char* name;
  std::string body;
  std::string type;
  int status;
  std::string answer;
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const Refusal& r, std::ostream* out) { *out << r.name; }

class DiamondRefusals : public DiamondEndpointTest, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    // The base setup has to be called explicitly, as this override replaces it; without it there
    // is no state or endpoint.
    DiamondEndpointTest::SetUp();
    // The rooms' word alone does not make a pair: the codes must be accounts too.
    twoShots_.insert({101, 9999});
    twoShots_.insert({999, 2001});
  }
};

TEST_P(DiamondRefusals, CreditNothing) {
  const auto r = post(GetParam().body, GetParam().type);
  EXPECT_EQ(r.status, GetParam().status);
  // Compares the beginning of the body, so the expected text may be followed by more. A body
  // shorter than expected still fails.
  EXPECT_EQ(r.body.substr(0, GetParam().answer.size()), GetParam().answer);
  EXPECT_TRUE(credits().empty());
  EXPECT_EQ(state_->performer(101)->diamonds, 0);
}

constexpr const char* kForm = "application/x-www-form-urlencoded";
// A readable request that earns nothing is still 200 with success=0; 400 is for codes or forms
// that can't be read, and 415 for another content type. "1e3" is refused as a code although it
// would read as a number elsewhere. The names become test names, so they must be unique and hold
// just letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiamondRefusals,
    ::testing::Values(Refusal{"MemberOfHerRoomNotInTheTwoShot", "performerCode=101&memberCode=2002", kForm, 200,
                              "success=0"},
                      Refusal{"UnknownMember", "performerCode=101&memberCode=9999", kForm, 200, "success=0"},
                      Refusal{"UnknownPerformer", "performerCode=999&memberCode=2001", kForm, 200, "success=0"},
                      Refusal{"CodesThatAreNoCodes", "performerCode=1e3&memberCode=2001", kForm, 400, "success=0"},
                      Refusal{"CodeMissing", "performerCode=101", kForm, 400, "success=0"},
                      Refusal{"MalformedForm", "performerCode=101&memberCode=%zz", kForm, 400, "malformed form"},
                      Refusal{"NotAForm", R"({"performerCode":101,"memberCode":2001})", "application/json", 415,
                              "form expected"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DiamondEndpointTest, AnEndedTwoShotEarnsNoMore) {
  EXPECT_EQ(post("performerCode=101&memberCode=2001").body, "success=1&diamonds=1");
  twoShots_.clear();
  // Moves past the gap, so the refusal that follows can come just from the ended two-shot.
  now_ += kGap;
  EXPECT_EQ(post("performerCode=101&memberCode=2001").body, "success=0");
  EXPECT_EQ(credits().size(), 1u);
}

}  // namespace
