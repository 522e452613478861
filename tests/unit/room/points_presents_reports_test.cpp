// The stay's points, presents and reports: the purchase suggestion of a falling balance,
// one card purchase at a time, a present sent as asked with the balance left to the room,
// and the report of the performer or of a member.

#include <gtest/gtest.h>

#include "room_fixture.h"

namespace room_test {
namespace {

// The falls are put to one PointManage in turn, and suggested[i] answers falls[i]; 0 means no
// suggestion.
struct SuggestCase {
  const char* name;
  long long entry;  // the balance at chat start
  std::vector<std::pair<long long, long long>> falls;  // (old, new) in turn
  std::vector<long long> suggested;                    // one per fall
};

void PrintTo(const SuggestCase& c, std::ostream* os) { *os << c.name; }

class SuggestionRule : public ::testing::TestWithParam<SuggestCase> {};

TEST_P(SuggestionRule, AFallingBalanceSuggestsTheLowestThresholdItCrossed) {
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http(loop);
  app::RemotingService gateway(loop, http, "https://127.0.0.1:8443/pelm/gateway");
  app::PointManage points(gateway, 2001, 101, GetParam().entry);
  std::vector<long long> suggested;
  // checkSuggestPurchase takes the new balance first, while the pairs hold the old one first. One
  // points object serves the whole case, because the balance at entry and what was suggested
  // earlier bear on later falls.
  for (const auto& [oldPoint, newPoint] : GetParam().falls) suggested.push_back(points.checkSuggestPurchase(newPoint, oldPoint));
  EXPECT_EQ(suggested, GetParam().suggested);
}

// A threshold counts as crossed when the old balance is at or above it and the new one below: 1001
// to 1000 gives 0, 1000 to 999 gives 1000. From 1000 to 250 the thresholds 1000, 500 and 300 are
// crossed and the lowest, 300, is given. A member who enters with 120 is already below them, so
// his first fall brings 300 once and the next ones 0; an entry with 0 has no such early
// suggestion.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, SuggestionRule,
    ::testing::Values(SuggestCase{"BelowFiveHundred", 1200, {{520, 480}}, {500}},
                      SuggestCase{"SeveralAtOnceGiveTheLowest", 1200, {{1000, 250}}, {300}},
                      SuggestCase{"SteadyOrRisingGiveNothing", 1200, {{480, 480}, {480, 900}, {299, 1300}}, {0, 0, 0}},
                      SuggestCase{"AFallAboveEveryThresholdGivesNothing", 1200, {{1200, 1100}, {500, 500}}, {0, 0}},
                      SuggestCase{"EachThresholdFromAbove", 1200, {{1001, 1000}, {1000, 999}, {500, 499}, {300, 299}},
                                  {0, 1000, 500, 300}},
                      SuggestCase{"EnteredLowHearsOnceAtTheFirstFall", 120, {{120, 110}, {110, 100}, {100, 90}}, {300, 0, 0}},
                      SuggestCase{"EnteredWithNothingHasNoEarlySuggestion", 0, {{250, 240}}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, ABalanceUpdateBelowAThresholdWritesTheNoticeAndAsksForTheSuggestionPage) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  serverCalls("updatePoint", rt::rtmp::args(520));  // from 1200: below 1000
  serverCalls("updatePoint", rt::rtmp::args(480));
  // 520 is below 1000 but not below 500, so it takes the second update to bring the next
  // threshold.
  EXPECT_EQ(view_.limits, (std::vector<long long>{1000, 500}));
  EXPECT_EQ(view_.texts().back(), "残り500ptsを切りました。");
  EXPECT_EQ(view_.points.back().first, 480);
  // The same balance again, or a rise, suggests nothing more.
  serverCalls("updatePoint", rt::rtmp::args(480));
  serverCalls("updatePoint", rt::rtmp::args(2000));
  EXPECT_EQ(view_.limits.size(), 2u);
}

TEST_F(RoomTest, TheAndroidBranchSuggestsOnlyToAMemberOfferedTheQuickPurchase) {
  suggestOnlyWithOneClick_ = true;
  // The flag is read when the room is made, so the room from SetUp has to be replaced before
  // entering.
  makeRoom();
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  serverCalls("updatePoint", rt::rtmp::args(450));
  EXPECT_TRUE(view_.limits.empty()) << "the gateway has not offered it yet";
  ASSERT_TRUE(answerGateway("isShowOneClickDialogue", Value(true)));
  // From 450 to 280 the threshold 300 is crossed. The 500 passed before the gateway's answer is
  // not made up for.
  serverCalls("updatePoint", rt::rtmp::args(280));
  EXPECT_EQ(view_.limits, std::vector<long long>{300});
}

TEST_F(RoomTest, ACardPurchaseCannotBeSentTwiceWhileTheFirstIsUnanswered) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  auto* points = room_->pointManage();
  ASSERT_NE(points, nullptr);
  std::vector<bool> results;
  auto record = [&](bool bought) { results.push_back(bought); };
  EXPECT_TRUE(points->doOneClick(1050, record));
  // False means that nothing was sent. The first purchase blocks another amount as well as the
  // same one until its answer is in.
  EXPECT_FALSE(points->doOneClick(1050, record));
  EXPECT_FALSE(points->doOneClick(350, record));
  ASSERT_EQ(gatewayAnswers_.requests("doOneClickRequest").size(), 1u);
  EXPECT_EQ(gatewayAnswers_.requests("doOneClickRequest")[0],
            Value::array({Value(16605), Value(kMember), Value(kPerformer), Value(1050)}));
  ASSERT_TRUE(answerGateway("doOneClickRequest", Value(true)));
  EXPECT_EQ(results, std::vector<bool>{true});
  // Answered: the next one goes; a failure of the gateway lets the one after go too.
  EXPECT_TRUE(points->doOneClick(350, record));
  ASSERT_TRUE(answerGateway("doOneClickRequest", Value::object({{"description", Value("down")}}), true));
  EXPECT_EQ(results, std::vector<bool>{true}) << "a failure calls nothing";
  EXPECT_TRUE(points->doOneClick(350, record));
  // One for 1050 and two for 350; the refused tries left no request.
  EXPECT_EQ(gatewayAnswers_.requests("doOneClickRequest").size(), 3u);
}

TEST_F(RoomTest, APresentGoesOutOnceWithItsPointsAndTheBalanceIsTheRooms) {
  // Put into the record before entering, because the amounts and messages reach the member with
  // the registration.
  const long long chipPoints[] = {100, 300, 0};
  for (int i = 0; i < 3; ++i) {
    fakeRoom_.record.set("flashChipPoint" + std::to_string(i + 1), Value(static_cast<double>(chipPoints[i])));
    fakeRoom_.record.set("flashChipMessage" + std::to_string(i + 1), Value("m" + std::to_string(i + 1)));
  }
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  EXPECT_EQ(room_->chipInfo().chipPoint, (std::array<int, 3>{100, 300, 0}));
  const auto shownBefore = view_.points.size();
  // Presents are numbered from 1: 2 takes the second amount, 300, and its message "m2". Number 4
  // lies outside the three, and like the 0 of number 3 it sends nothing.
  room_->transChipPoint(2);
  room_->transChipPoint(3);  // no amount: nothing to give
  room_->transChipPoint(4);
  loop_.runPending();
  ASSERT_EQ(fakeRoom_.callsNamed("transChipPoint").size(), 1u);
  EXPECT_EQ(fakeRoom_.callsNamed("transChipPoint")[0], rt::rtmp::args(kPerformer, kMember, 300, "m2"));
  EXPECT_EQ(view_.points.size(), shownBefore) << "no local guess of the balance";
  serverCalls("updatePoint", rt::rtmp::args(900));
  EXPECT_EQ(view_.points.back().first, 900);
}

TEST_F(RoomTest, TheReportListHasThePerformerFirstAndEachOtherWriterOnce) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  auto& chat = room_->chat();
  chat.writeWel("SYSTEM", "welcome", "#dd4444", 0, 14);
  chat.writeWel("たろう", "own line", "#009F9F", 0, 14);
  chat.writeWel("じろう", "one", "#000000", 0, 14);
  chat.writeWel("たろう(非公開)", "whisper", "#000000", 2, 14);
  chat.writeWel("さぶろう", "two", "#000000", 0, 14);
  chat.writeWel("じろう", "again", "#000000", 0, 14);
  // Left out are SYSTEM, the member's own name and his own whisper, whose name carries a suffix.
  // じろう wrote twice and stands once, at his first place.
  EXPECT_EQ(room_->createReportTargetList(), (std::vector<std::string>{"はな", "じろう", "さぶろう"}));

  room_->doReportMember("じろう");
  loop_.runPending();
  // A reported member leaves the list, while the stay goes on.
  EXPECT_EQ(room_->createReportTargetList(), (std::vector<std::string>{"はな", "さぶろう"}));
  EXPECT_EQ(view_.texts().back(), "ログアウトしました。");
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom);
  ASSERT_EQ(fakeRoom_.callsNamed("report").size(), 1u);
  EXPECT_EQ(fakeRoom_.callsNamed("report")[0], rt::rtmp::args(kPerformer, kMember, "member", "じろう"));
}

TEST_F(RoomTest, ReportingThePerformerTellsTheRoomThenLeavesIt) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  EXPECT_EQ(room_->createReportTargetList(), std::vector<std::string>{"はな"});
  room_->doReport();
  loop_.runPending();
  // Guards the index size() - 2, which would wrap around on a shorter list.
  ASSERT_GE(fakeRoom_.calls.size(), 2u);
  const auto& last = fakeRoom_.calls;
  // The report has to be ahead of the logout, since the stay and its connection end with the
  // latter.
  EXPECT_EQ(last[last.size() - 2].name, "report");
  EXPECT_EQ(last[last.size() - 2].args, rt::rtmp::args(kPerformer, kMember, "performer", "はな"));
  EXPECT_EQ(last.back().name, "logout");
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
  ASSERT_EQ(endPages_.size(), 1u);
  EXPECT_EQ(endPages_[0].first, "ログアウトしました。");
}

}  // namespace
}  // namespace room_test
