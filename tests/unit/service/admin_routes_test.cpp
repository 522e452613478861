/*
 * Hands POST requests straight to AdminRoutes and checks the status, the body and the state left
 * behind. One seeded ServiceState sits under the rooms, the push hub and the routes, so a test can
 * post an action and then read its effect from state_, or write records into state_ and read them
 * back through a listing. Faults take the same path through the shared FaultPlan. Clocks are
 * fixed, which lets listings be compared as exact text. GoogleTest builds a new fixture for each
 * test, so ids start at 1 again and a ban or a fault does not carry over.
 */
#include "service/admin/admin_routes.h"

#include <gtest/gtest.h>

#include <set>

#include "runtime/core/virtual_loop.h"
#include "service/state/seed.h"
#include "seeded_state.h"
#include "tests/support/temp_folder.h"

namespace {

class AdminRoutesTest : public ::testing::Test {
 protected:
  // Builds from the bottom up: the rooms and the push hub need the state, and the routes need all
  // three. A null state_ ends setup at the assertion, before it can be dereferenced, and
  // GoogleTest then skips the test body.
  void SetUp() override {
    state_ = service_test::seededState(
        dir_, R"({"members": [{"code": 2001, "id": "taro", "password": "p", "handle": "たろう"}],
                  "performers": [{"code": 101, "id": "hana", "password": "p", "handle": "はな"},
                                 {"code": 102, "id": "sakura", "password": "p", "handle": "さくら"}]})");
    ASSERT_TRUE(state_);
    rooms_ = std::make_unique<svc::RoomApplication>(loop_, *state_, svc::RoomSettings{}, [](std::string_view) {},
                                                    [] { return 0; });
    push_ = std::make_unique<svc::PushHub>(*state_, [] { return 1'700'000'000; }, [](std::string_view) {});
    admin_ = std::make_unique<svc::AdminRoutes>(*rooms_, *state_, *push_, faults_, "0123456789abcdef0123",
                                                [] { return 1'700'000'000; }, [](std::string_view) {});
  }
  // Calls the handler directly, without a socket. An empty authorization leaves the header out
  // altogether instead of sending it with an empty value, so "" in the tests below stands for a
  // request without credentials.
  svc::http::Response answer(const std::string& path, const std::string& authorization, const std::string& body) {
    svc::http::Request r;
    r.method = "POST";
    r.path = path;
    if (!authorization.empty()) r.headers.push_back({"Authorization", authorization});
    r.body = body;
    return admin_->handle(r);
  }
  int post(const std::string& path, const std::string& authorization, const std::string& body) {
    return answer(path, authorization, body).status;
  }

  // Members are destroyed in reverse order, so admin_ goes first, then the objects it was built
  // from, and the folder holding the state's data goes last. Keep that order when adding a member.
  testing_support::TempFolder dir_;
  rt::VirtualLoop loop_;
  std::unique_ptr<svc::ServiceState> state_;
  std::unique_ptr<svc::RoomApplication> rooms_;
  std::unique_ptr<svc::PushHub> push_;
  // Handed to the routes and also read directly by the fault test, which sees there what its posts
  // have set.
  svc::FaultPlan faults_;
  std::unique_ptr<svc::AdminRoutes> admin_;
};

TEST_F(AdminRoutesTest, OnlyTheTokenOpensTheEndpoint) {
  EXPECT_EQ(post("/admin/ban", "", "member=2001"), 401);
  // One character short: 19 of the token's 20, so a matching prefix is not enough.
  EXPECT_EQ(post("/admin/ban", "Bearer 0123456789abcdef012", "member=2001"), 401);
  // The right token under another scheme is refused as well.
  EXPECT_EQ(post("/admin/ban", "Basic 0123456789abcdef0123", "member=2001"), 401);
  // Read between the refusals and the accepted post, to show that a 401 leaves the member as it
  // was.
  EXPECT_FALSE(state_->member(2001)->banned);
  EXPECT_EQ(post("/admin/ban", "Bearer 0123456789abcdef0123", "member=2001"), 200);
  EXPECT_TRUE(state_->member(2001)->banned);
}

// Separates the two refusals: 400 for an argument that is missing or unreadable, 404 for a
// readable one that names nothing. For example room=abc is no code at all, while room=101 is a
// code with no room open.
TEST_F(AdminRoutesTest, ActionsCheckTheirArguments) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(post("/admin/message", token, "room=101"), 400);
  EXPECT_EQ(post("/admin/message", token, "room=101&text=hello"), 404);  // no such room on air
  EXPECT_EQ(post("/admin/end", token, "room=abc"), 400);
  EXPECT_EQ(post("/admin/end", token, "room=101"), 404);
  EXPECT_EQ(post("/admin/chime", token, ""), 400);
  EXPECT_EQ(post("/admin/chime", token, "room=101"), 404);
  EXPECT_EQ(post("/admin/ban", token, "member=9999"), 404);
  // The broken percent escape spoils the form itself, so this is 400 and not the 404 of an unknown
  // member.
  EXPECT_EQ(post("/admin/ban", token, "member=%zz"), 400);
  // A valid token does not help an unknown path, which answers 404.
  EXPECT_EQ(post("/admin/other", token, ""), 404);
}

TEST_F(AdminRoutesTest, PushChecksItsArgumentsAndRecordsWhatWasSent) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(post("/admin/push", "", "member=2001&text=hi"), 401);
  EXPECT_EQ(post("/admin/push", token, "member=2001"), 400);
  EXPECT_EQ(post("/admin/push", token, "text=hi"), 400);
  // 1001 characters are one too many; the post of 1000 further down is accepted.
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=" + std::string(1001, 'x')), 400);
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=hi&category=Big"), 400);
  // An empty category is refused, although leaving the field out is allowed and gives "admin".
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=hi&category="), 400);
  EXPECT_EQ(post("/admin/push", token, "member=9999&text=hi"), 404);
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=hi"), 409);  // no device registered yet
  // None of the refusals above, the 409 included, may leave a record.
  EXPECT_TRUE(state_->sentNotifications(svc::Role::Member, "taro").empty());

  // The one thing missing for the 409 above. From here the same member can be pushed to.
  ASSERT_TRUE(state_->registerPush(svc::Role::Member, "taro", "0", "device-1", 0));
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=" + std::string(1000, 'x')), 200);
  // The escapes are the UTF-8 bytes of お知らせ. They must come back as plain text in the stored JSON,
  // not escaped a second time.
  EXPECT_EQ(post("/admin/push", token, "member=2001&text=%E3%81%8A%E7%9F%A5%E3%82%89%E3%81%9B&category=sale_1"), 200);
  const auto sent = state_->sentNotifications(svc::Role::Member, "taro");
  ASSERT_EQ(sent.size(), 2u);
  // The text goes in whole, and the category that was not given is filled in as "admin".
  EXPECT_EQ(sent[0].data, R"({"category":"admin","text":")" + std::string(1000, 'x') + R"("})");
  EXPECT_EQ(sent[1].data, R"({"category":"sale_1","text":"お知らせ"})");
  EXPECT_EQ(sent[1].regId, "device-1");
  // So a 200 means that the push was recorded, not that it reached the device.
  EXPECT_FALSE(sent[1].delivered);  // the device is not connected
}

TEST_F(AdminRoutesTest, EveryActionHasARoute) {
  // The check runs one way: an action listed below but absent from kPaths fails, while an extra
  // entry in kPaths goes unnoticed. Add new actions to the list by hand.
  const std::set<std::string> routed(std::begin(svc::AdminRoutes::kPaths), std::end(svc::AdminRoutes::kPaths));
  for (const char* path : {"/admin/message", "/admin/ban", "/admin/end", "/admin/chime", "/admin/push",
                           "/admin/attribution", "/admin/reports", "/admin/diamonds", "/admin/fault",
                           "/admin/fault/clear", "/admin/stamp-card", "/admin/stamp-bonuses"})
    EXPECT_TRUE(routed.count(path)) << path;
}

TEST_F(AdminRoutesTest, ListsTheStoredAttributionReportsAsJsonLinesOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  // With nothing stored the listing is an empty body, without even a line break.
  EXPECT_EQ(answer("/admin/attribution", token, "").body, "");
  svc::AttributionRecord install;
  install.activity = "install";
  install.appToken = "lumodemoapp1";
  install.environment = "production";
  install.callbackParameters = install.partnerParameters = "{}";
  // Starts as a copy of the install, so the app token, environment and parameters are already
  // filled in and just the event's own fields change.
  svc::AttributionRecord payment = install;
  payment.activity = "event";
  payment.eventToken = "cpay01";
  payment.revenue = 1200;
  payment.currency = "JPY";
  ASSERT_TRUE(state_->recordAttribution(install));
  ASSERT_TRUE(state_->recordAttribution(payment));

  EXPECT_EQ(post("/admin/attribution", "", ""), 401);
  const auto listing = answer("/admin/attribution", token, "");
  ASSERT_EQ(listing.status, 200);
  const auto firstEnd = listing.body.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  // The second line break must be the last character, which proves exactly two lines, both
  // terminated.
  ASSERT_EQ(listing.body.find('\n', firstEnd + 1), listing.body.size() - 1);
  EXPECT_NE(listing.body.find(R"("activity":"install")"), std::string::npos);
  // Searching from firstEnd ties the match to the second line, so this also checks that records
  // are listed in the order they were stored.
  EXPECT_NE(listing.body.find(R"("eventToken":"cpay01")", firstEnd), std::string::npos);
  // Revenue is written as a floating-point number, hence 1200.0 for the stored 1200.
  EXPECT_NE(listing.body.find(R"("revenue":1200.0)", firstEnd), std::string::npos);
}

TEST_F(AdminRoutesTest, ListsTheMembersReportsAsJsonLinesOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(answer("/admin/reports", token, "").body, "");
  ASSERT_TRUE(state_->recordReport({.performerCode = 101, .memberCode = 2001, .targetKind = "member",
                                    .targetHandle = "じろう", .reportedAt = 1700000000}));
  EXPECT_EQ(post("/admin/reports", "", ""), 401);
  // Compared as exact text, so the order of the keys, the unescaped UTF-8 handle and the closing
  // line break are all part of what is checked. The id was not supplied; it is assigned on
  // storing.
  EXPECT_EQ(answer("/admin/reports", token, "").body,
            R"({"id":1,"performerCode":101,"memberCode":2001,"targetKind":"member","targetHandle":"じろう",)"
            R"("reportedAt":1700000000})"
            "\n");
}

TEST_F(AdminRoutesTest, SetsAPerformersStampCardByCodeOrLoginOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(post("/admin/stamp-card", "", "performer=sakura&stamps=9&interval=1"), 401);
  // Covers a missing field, then values just outside the range, then text that is no number. 11
  // and -1 stamps are refused while 0 is accepted below; intervals of 0 and 1441 are refused while
  // 1 and 1440 are accepted. "9x" shows that trailing characters are not ignored.
  for (const char* bad : {"stamps=9&interval=1", "performer=sakura&interval=1", "performer=sakura&stamps=9",
                          "performer=sakura&stamps=11&interval=1", "performer=sakura&stamps=-1&interval=1",
                          "performer=sakura&stamps=9&interval=0", "performer=sakura&stamps=9&interval=1441",
                          "performer=sakura&stamps=9x&interval=1", "performer=sakura&stamps=&interval=1"})
    EXPECT_EQ(post("/admin/stamp-card", token, bad), 400) << bad;
  // The same field takes a login or a code, and an unknown one of either sort is 404.
  EXPECT_EQ(post("/admin/stamp-card", token, "performer=nobody&stamps=9&interval=1"), 404);
  EXPECT_EQ(post("/admin/stamp-card", token, "performer=999&stamps=9&interval=1"), 404);
  // The seed gives no interval, so 20 is the value a performer starts with, and the refusals above
  // have not touched it.
  EXPECT_EQ(state_->performer(102)->stampIntervalMinutes, 20);

  EXPECT_EQ(post("/admin/stamp-card", token, "performer=sakura&stamps=9&interval=1"), 200);
  EXPECT_EQ(state_->performer(102)->stamps, 9);
  EXPECT_EQ(state_->performer(102)->stampIntervalMinutes, 1);
  // Code 102 and login sakura are the same performer, so this post overwrites the card set just
  // before.
  EXPECT_EQ(post("/admin/stamp-card", token, "performer=102&stamps=0&interval=1440"), 200);
  EXPECT_EQ(state_->performer(102)->stamps, 0);
  EXPECT_EQ(state_->performer(102)->stampIntervalMinutes, 1440);
}

TEST_F(AdminRoutesTest, ListsTheGrantedStampBonusesAsJsonLinesOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(answer("/admin/stamp-bonuses", token, "").body, "");
  ASSERT_TRUE(state_->setStampCard(102, 10, 20, 1'700'000'000));
  // The 100 and the time given here return in the listing below as points and grantedAt.
  ASSERT_EQ(*state_->claimStampBonus(102, 100, 1'700'000'100), svc::BonusOutcome::Granted);
  EXPECT_EQ(post("/admin/stamp-bonuses", "", ""), 401);
  EXPECT_EQ(answer("/admin/stamp-bonuses", token, "").body,
            R"({"id":1,"performerCode":102,"points":100,"grantedAt":1700000100})"
            "\n");
}

TEST_F(AdminRoutesTest, ListsTheCreditedDiamondsAsJsonLinesOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(answer("/admin/diamonds", token, "").body, "");
  ASSERT_TRUE(state_->creditDiamond(101, 2001, 1700000000, 0));
  // The same pair again, 20 seconds later, must give a second line with its own id and not be
  // merged into the first.
  ASSERT_TRUE(state_->creditDiamond(101, 2001, 1700000020, 0));
  EXPECT_EQ(post("/admin/diamonds", "", ""), 401);
  EXPECT_EQ(answer("/admin/diamonds", token, "").body,
            R"({"id":1,"performerCode":101,"memberCode":2001,"creditedAt":1700000000})"
            "\n"
            R"({"id":2,"performerCode":101,"memberCode":2001,"creditedAt":1700000020})"
            "\n");
}

}  // namespace

namespace {

// Posts go in as words and are read back from faults_ as enum values: "update" becomes
// UpdateDocument and "500" becomes ServerError. An operation's name serves as a stage of its own.
TEST_F(AdminRoutesTest, FaultsAreSetByStageAndKindAndClearedOnlyWithTheToken) {
  const std::string token = "Bearer 0123456789abcdef0123";
  EXPECT_EQ(post("/admin/fault", "", "stage=update&kind=500"), 401);
  EXPECT_TRUE(faults_.faults().empty());
  EXPECT_EQ(post("/admin/fault", token, "stage=update&kind=500"), 200);
  EXPECT_EQ(post("/admin/fault", token, "stage=getPerformerStatus&kind=silent"), 200);
  EXPECT_EQ(faults_.at(svc::FaultStage::UpdateDocument), svc::FaultKind::ServerError);
  EXPECT_EQ(faults_.at(svc::FaultStage::GatewayOperation, "getPerformerStatus"), svc::FaultKind::Silent);
  const auto refused = answer("/admin/fault", token, "stage=handshake&kind=500");
  EXPECT_EQ(refused.status, 400);
  // The refusal must say why, since the stage and the kind are both valid words and just their
  // combination is not.
  EXPECT_NE(refused.body.find("no error answer"), std::string::npos) << refused.body;
  EXPECT_EQ(post("/admin/fault", token, "stage=nowhere&kind=close"), 400);
  // A mid-stay fault acts at once on the members in rooms (none here) and is not kept.
  EXPECT_EQ(answer("/admin/fault", token, "stage=midstay&kind=close").body, "OK 0 member connection(s)\n");
  // Two faults were kept from five posts with the token so far: the refused pair, the unknown
  // stage and the mid-stay fault added nothing.
  EXPECT_EQ(faults_.faults().size(), 2u);
  EXPECT_EQ(post("/admin/fault/clear", "", ""), 401);
  // Succeeds with an empty body, because clearing drops the whole plan and needs no stage.
  EXPECT_EQ(post("/admin/fault/clear", token, ""), 200);
  EXPECT_TRUE(faults_.faults().empty());
}

}  // namespace
