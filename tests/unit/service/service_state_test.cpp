/*
 * Exercises the service's stored state through logins, purchases, stamp cards, diamonds and an
 * older table layout. The fixture gives each of its tests a folder of its own and seeds a fresh
 * database file there. A test about durability drops the state and opens the same path again, so
 * that what it reads next came from disk. Times are passed in as plain seconds, which lets
 * intervals be crossed without waiting. For settlements and bonuses a refusal is itself a value
 * inside a successful result, hence the dereference before each comparison.
 */
#include "service/state/service_state.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "service/state/seed.h"
#include "tests/support/temp_folder.h"

namespace {

using svc::BonusOutcome;
using svc::PasswordHasher;
using svc::ServiceState;
using svc::SettlementOutcome;

// The stamp tests count in hana's 20 minute interval. jiro has no points entry and starts at 0, so
// the settlement test can tell that a refused receipt gave him nothing.
constexpr const char* kSeed = R"({
  "performers": [{"code": 101, "id": "hana", "password": "hana-pass-101", "handle": "はな", "status": 1,
                  "stampIntervalMinutes": 20, "options": {"10": "X", "34": "w"}}],
  "members": [{"code": 2001, "id": "taro", "password": "taro-pass-2001", "handle": "たろう", "points": 100},
              {"code": 2002, "id": "jiro", "password": "jiro-pass-2002", "handle": "じろう"}],
  "illegalWords": ["電話番号"]
})";

class ServiceStateTest : public ::testing::Test {
 protected:
  // Can be called again in the same test to stand for a restart, once the earlier state has been
  // reset. The error is described only on failure, because the streamed part of the expectation is
  // not evaluated when it holds.
  std::unique_ptr<ServiceState> open() {
    auto state = ServiceState::open(path(), PasswordHasher(PasswordHasher::Cost::Minimum));
    EXPECT_TRUE(state) << state.error().describe();
    return state ? std::move(*state) : nullptr;
  }
  // For the first opening in a test only: it expects an empty file, so a reopened one goes through
  // open() alone.
  std::unique_ptr<ServiceState> openSeeded() {
    auto state = open();
    auto seed = svc::parseSeed(kSeed);
    EXPECT_TRUE(seed) << seed.error().describe();
    EXPECT_TRUE(state->isEmpty());
    EXPECT_TRUE(state->seed(*seed));
    return state;
  }
  std::string path() const { return (dir_.path() / "service.sqlite").string(); }

  // A fixture member, so it outlives the states, which are locals of the test bodies.
  testing_support::TempFolder dir_;
};

TEST_F(ServiceStateTest, LoginChecksTheHashAndTheFileHoldsNoClearPassword) {
  auto state = openSeeded();
  EXPECT_FALSE(state->isEmpty());
  auto taro = state->authenticateMember("taro", "taro-pass-2001");
  ASSERT_TRUE(taro);
  EXPECT_EQ(taro->code, 2001);
  EXPECT_EQ(taro->handle, "たろう");
  EXPECT_FALSE(state->authenticateMember("taro", "taro-pass-2002"));
  EXPECT_FALSE(state->authenticateMember("nobody", "taro-pass-2001"));
  EXPECT_FALSE(state->authenticatePerformer("taro", "taro-pass-2001"));  // members are not performers
  EXPECT_TRUE(state->authenticatePerformer("hana", "hana-pass-101"));
  // The state is destroyed before the raw bytes are read, so the search covers what it leaves
  // behind in the file.
  state.reset();
  std::ifstream in(path(), std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str().find("taro-pass-2001"), std::string::npos);
  EXPECT_EQ(bytes.str().find("hana-pass-101"), std::string::npos);
}

TEST_F(ServiceStateTest, SettlementGrantsOncePerReceiptAcrossARestart) {
  auto state = openSeeded();
  auto first = state->settle(2001, "GPA.1", "zoravel_point_356pts", 356, 1000);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, SettlementOutcome::Granted);
  // The receipt id decides, not the time: the same "GPA.1" a second later adds nothing, and the
  // balance stays at 100 + 356 = 456.
  EXPECT_EQ(*state->settle(2001, "GPA.1", "zoravel_point_356pts", 356, 1001), SettlementOutcome::AlreadyGranted);
  EXPECT_EQ(state->member(2001)->points, 456);

  // Reset first, so that the old state is gone before the file is opened again; assigning directly
  // would have both open at once.
  state.reset();
  state = open();
  EXPECT_FALSE(state->isEmpty());
  EXPECT_EQ(state->member(2001)->points, 456);
  EXPECT_EQ(*state->settle(2001, "GPA.1", "zoravel_point_356pts", 356, 1002), SettlementOutcome::AlreadyGranted);
  // The receipt stays tied to the member it was first granted to, so jiro is told apart from a
  // repeat by taro.
  EXPECT_EQ(*state->settle(2002, "GPA.1", "zoravel_point_356pts", 356, 1003),
            SettlementOutcome::ReceiptOfAnotherMember);
  // A receipt id not used before, which leaves the missing member as the reason for the refusal.
  EXPECT_EQ(*state->settle(9999, "GPA.2", "zoravel_point_356pts", 356, 1004), SettlementOutcome::UnknownMember);
  EXPECT_EQ(state->member(2001)->points, 456);
  EXPECT_EQ(state->member(2002)->points, 0);
}

TEST_F(ServiceStateTest, EverythingWrittenSurvivesARestart) {
  auto state = openSeeded();
  ASSERT_TRUE(state->setCharacter(101, "よろしくね & またね"));
  ASSERT_TRUE(state->setPerformerWork(101, svc::PerformerStatus::Idle, true));
  ASSERT_TRUE(state->registerPush(svc::Role::Member, "taro", "0", "token-1", 5));
  ASSERT_TRUE(state->recordUpload("idle", 101, "performer-101.jpg", 1234, 6));
  ASSERT_TRUE(state->appendLogLines("app", {"\t[ERROR]\tone", "\t[ERROR]\ttwo"}, 7));
  auto created = state->createMember("newbie", "しんじん", "newbie-pass");
  ASSERT_TRUE(created);
  state.reset();

  // Opened without seeding: the accounts, options and word list checked below must come from the
  // file as well.
  state = open();
  EXPECT_EQ(state->performer(101)->character, "よろしくね & またね");
  EXPECT_TRUE(state->performer(101)->waiting);
  EXPECT_EQ(state->pushRegistrationCount(svc::Role::Member, "taro"), 1);
  EXPECT_EQ(state->uploadCount("idle", 101), 1);
  EXPECT_EQ(state->logLineCount("app"), 2);
  EXPECT_EQ(state->authenticateMember("newbie", "newbie-pass")->code, created->code);
  // The login id alone makes it a duplicate; the handle and password both differ from the stored
  // ones.
  EXPECT_FALSE(state->createMember("newbie", "にせもの", "other-pass"));
  // Values come back in the order asked for, with an empty string for an option that is not set,
  // so the result lines up with the request index by index.
  EXPECT_EQ(state->optionValues(101, {1, 10, 34, 7}), (std::vector<std::string>{"", "X", "w", ""}));
  EXPECT_EQ(state->illegalWords(), (std::vector<std::string>{"電話番号"}));
}

TEST_F(ServiceStateTest, StampsNeedAWholeIntervalAndTheBonusIsPaidOncePerCard) {
  auto state = openSeeded();
  std::int64_t t = 10'000;
  // The first look at the card starts its interval, so it has to come before any stamp. With t =
  // 10000, a stamp at 11140 is too early and one at 11200 counts.
  ASSERT_EQ(*state->stampCardState(101, t), 0);
  EXPECT_EQ(*state->addStamp(101, t + 20 * 60 - 60), 0);  // a minute early: nothing
  EXPECT_EQ(*state->addStamp(101, t + 20 * 60), 1);
  EXPECT_EQ(*state->addStamp(101, t + 20 * 60 + 5), 1);  // the next interval starts at the stamp
  EXPECT_EQ(*state->claimStampBonus(101, 100, t), BonusOutcome::CardNotFull);
  // Moves t to the moment of the first stamp, 11200, from which the second interval runs. The loop
  // then steps 1200 seconds per stamp and reaches the tenth at 22000.
  t += 20 * 60;
  for (int i = 2; i <= 10; ++i) EXPECT_EQ(*state->addStamp(101, t += 20 * 60), i);
  EXPECT_EQ(*state->addStamp(101, t += 20 * 60), 10);  // a full card stays full
  ASSERT_TRUE(state->clearStampCard(101, t));          // not cleared before the bonus is paid
  // Clearing an unpaid card reports success without emptying it, so the count has to be read to
  // see what happened.
  EXPECT_EQ(state->performer(101)->stamps, 10);
  EXPECT_EQ(*state->claimStampBonus(101, 100, t), BonusOutcome::Granted);
  EXPECT_EQ(*state->claimStampBonus(101, 100, t), BonusOutcome::AlreadyClaimed);
  EXPECT_EQ(state->performer(101)->points, 100);
  ASSERT_TRUE(state->clearStampCard(101, t));
  EXPECT_EQ(state->performer(101)->stamps, 0);
  // Once cleared, the card counts as a new one with no stamps, so the answer is CardNotFull and no
  // longer AlreadyClaimed.
  EXPECT_EQ(*state->claimStampBonus(101, 100, t), BonusOutcome::CardNotFull);
  EXPECT_EQ(*state->claimStampBonus(999, 100, t), BonusOutcome::UnknownPerformer);
  // One bonus was granted, and only that one is listed.
  const auto bonuses = state->stampBonuses();
  ASSERT_TRUE(bonuses);
  ASSERT_EQ(bonuses->size(), 1u);
  EXPECT_EQ((*bonuses)[0].performerCode, 101);
  EXPECT_EQ((*bonuses)[0].points, 100);
  EXPECT_EQ((*bonuses)[0].grantedAt, t);
}

TEST_F(ServiceStateTest, TheOperatorSetsACardThatStartsItsIntervalAndCanBePaidAgain) {
  auto state = openSeeded();
  std::int64_t t = 10'000;
  ASSERT_TRUE(state->setStampCard(101, 10, 20, t));
  ASSERT_EQ(*state->claimStampBonus(101, 100, t), BonusOutcome::Granted);
  // A card set full again is a new card, with its own bonus.
  ASSERT_TRUE(state->setStampCard(101, 9, 1, t));
  EXPECT_EQ(state->performer(101)->stampIntervalMinutes, 1);
  // The interval is now one minute, counted from t = 10000: 30 seconds in the card stays at 9, and
  // at 10060 it gets its tenth stamp.
  EXPECT_EQ(*state->addStamp(101, t + 30), 9);  // its interval started when it was set
  EXPECT_EQ(*state->addStamp(101, t + 60), 10);
  EXPECT_EQ(*state->claimStampBonus(101, 100, t + 60), BonusOutcome::Granted);
  EXPECT_EQ(state->performer(101)->points, 200);
  EXPECT_EQ(state->stampBonuses()->size(), 2u);
  // Paid, but the clear was lost: her next look at the card finds it empty, not full and refused.
  EXPECT_EQ(*state->stampCardState(101, t + 90), 0);
  EXPECT_EQ(*state->claimStampBonus(101, 100, t + 90), BonusOutcome::CardNotFull);
  // Each pair breaks one limit by the smallest step: stamps run from 0 to 10 and the interval from
  // 1 minute to 1440, a whole day.
  for (const auto& [stamps, minutes] : std::vector<std::pair<int, int>>{{-1, 20}, {11, 20}, {5, 0}, {5, 24 * 60 + 1}})
    EXPECT_FALSE(state->setStampCard(101, stamps, minutes, t)) << stamps << " stamps every " << minutes;
  EXPECT_FALSE(state->setStampCard(999, 5, 20, t));
  EXPECT_EQ(state->performer(101)->stamps, 0);
}



// The number returned is the performer's running total over all members, while the gap of 1740
// seconds is kept per pair. After a credit at 1000, taro is refused at 2739 and accepted at 2740.
TEST_F(ServiceStateTest, DiamondsAreCreditedAtMostOncePerGapAndPair) {
  auto state = openSeeded();
  const std::int64_t gap = 29 * 60;
  EXPECT_EQ(*state->creditDiamond(101, 2001, 1000, gap), std::optional<std::int64_t>(1));
  EXPECT_EQ(*state->creditDiamond(101, 2001, 1000 + gap - 1, gap), std::nullopt);
  EXPECT_EQ(*state->creditDiamond(101, 2002, 1000 + 1, gap), std::optional<std::int64_t>(2));  // another pair
  EXPECT_EQ(*state->creditDiamond(101, 2001, 1000 + gap, gap), std::optional<std::int64_t>(3));
  // At 5000 the gap has long passed, so the unknown code is what stops the credit. That is an
  // empty optional in a successful result, not an error.
  EXPECT_EQ(*state->creditDiamond(101, 9999, 5000, gap), std::nullopt);
  EXPECT_EQ(*state->creditDiamond(999, 2001, 5000, gap), std::nullopt);
}

TEST_F(ServiceStateTest, AStateWrittenBeforeTheVisitColumnGainsIt) {
  {
    // The inner block closes this connection before the state opens the same file.
    auto db = svc::Database::open(path());
    ASSERT_TRUE(db);
    ASSERT_TRUE((*db)->executeScript(
        "CREATE TABLE members (code INTEGER PRIMARY KEY, login_id TEXT NOT NULL UNIQUE, handle TEXT NOT NULL, "
        "password_hash TEXT NOT NULL, points INTEGER NOT NULL DEFAULT 0, free_minutes INTEGER NOT NULL DEFAULT 0, "
        "banned INTEGER NOT NULL DEFAULT 0, one_click INTEGER NOT NULL DEFAULT 1);"
        "INSERT INTO members (code, login_id, handle, password_hash) VALUES (7, 'old', 'old', 'x');"));
  }
  auto state = open();
  ASSERT_TRUE(state);
  auto first = state->recordVisit(7, 100);
  ASSERT_TRUE(first) << first.error().describe();
  // Zero stands for no earlier visit; the call returns the visit before the one it records, so the
  // next gives 100.
  EXPECT_EQ(first->previousAt, 0);
  EXPECT_EQ(state->recordVisit(7, 200)->previousAt, 100);
  EXPECT_FALSE(state->recordVisit(8, 300));
}

TEST(Seed, RefusesMalformedAccounts) {
  EXPECT_FALSE(svc::parseSeed("[]"));
  // An id must not hold path characters. The cases after it cover a code given as text, a missing
  // password, points given as text and an option key that is not a number.
  EXPECT_FALSE(svc::parseSeed(R"({"members": [{"code": 1, "id": "../x", "password": "p", "handle": "h"}]})"));
  EXPECT_FALSE(svc::parseSeed(R"({"members": [{"code": "1", "id": "a", "password": "p", "handle": "h"}]})"));
  EXPECT_FALSE(svc::parseSeed(R"({"performers": [{"code": 1, "id": "a", "handle": "h"}]})"));
  EXPECT_FALSE(svc::parseSeed(R"({"members": [{"code": 1, "id": "a", "password": "p", "handle": "h", "points": "x"}]})"));
  EXPECT_FALSE(svc::parseSeed(R"({"performers": [{"code": 1, "id": "a", "password": "p", "handle": "h",
                                                   "options": {"x": "1"}}]})"));
}

}  // namespace
