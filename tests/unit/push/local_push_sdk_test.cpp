/*
 * Runs the desktop push SDK on a virtual clock, with a temporary folder as its store. Ids and the
 * result of initialising arrive through the loop, so a test has to advance it or run its pending
 * work before it can expect a callback. The push token belongs to the folder: a new SDK over the
 * same folder reports the same token, and one over another folder reports a different one.
 */
#include "desktop/push/local_push_sdk.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/virtual_loop.h"
#include "tests/support/temp_folder.h"

namespace {

class LocalPushSdkTest : public ::testing::Test {
 protected:
  rt::VirtualLoop loop_;
  testing_support::TempFolder folder_;
};

TEST_F(LocalPushSdkTest, ReportsTheInstallsTokenOnceAfterAShortDelay) {
  desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(folder_.path()));
  std::vector<rt::push::PushIds> reports;
  sdk.requestIds([&](const rt::push::PushIds& ids) { reports.push_back(ids); });
  loop_.advance(desk::LocalPushSdk::REPORT_DELAY_MS - 1);
  EXPECT_TRUE(reports.empty());
  // One millisecond before the delay nothing had come. A whole minute now leaves time for a
  // repeated report to show up, and there must be none.
  loop_.advance(60'000);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].pushToken.size(), 64u);
  EXPECT_FALSE(reports[0].userId.empty());
  EXPECT_NE(reports[0].userId, reports[0].pushToken);
}

TEST_F(LocalPushSdkTest, TheTokenIsKeptForTheInstallAndALaterRequestReplacesAnEarlierOne) {
  std::string firstToken;
  {
    // The inner scope ends the first SDK before the second one opens the same folder, so the token
    // can only have come back from what was stored there.
    desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(folder_.path()));
    sdk.requestIds([&](const rt::push::PushIds& ids) { firstToken = ids.pushToken; });
    loop_.advance(1000);
  }
  ASSERT_FALSE(firstToken.empty());

  desk::LocalPushSdk again(loop_, rt::store::StoreFolder(folder_.path()));
  int earlier = 0;
  std::vector<std::string> later;
  again.requestIds([&](const rt::push::PushIds&) { ++earlier; });
  // Both requests are made before the clock moves. The second takes the place of the first, whose
  // handler must not run at all.
  again.requestIds([&](const rt::push::PushIds& ids) { later.push_back(ids.pushToken); });
  loop_.advance(1000);
  EXPECT_EQ(earlier, 0);
  EXPECT_EQ(later, std::vector<std::string>{firstToken});

  testing_support::TempFolder otherInstall;
  desk::LocalPushSdk other(loop_, rt::store::StoreFolder(otherInstall.path()));
  std::string otherToken;
  other.requestIds([&](const rt::push::PushIds& ids) { otherToken = ids.pushToken; });
  loop_.advance(1000);
  EXPECT_NE(otherToken, firstToken);
}

TEST_F(LocalPushSdkTest, InitialiseSucceedsOnTheLoop) {
  desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(folder_.path()));
  std::optional<bool> ok;
  sdk.initialise("any-app-id", [&](rt::Status s) { ok = s.ok(); });
  // The callback must not run inside initialise(). Afterwards the loop's pending work is enough,
  // with no time passing.
  EXPECT_FALSE(ok);
  loop_.runPending();
  EXPECT_EQ(ok, true);
}

TEST_F(LocalPushSdkTest, DestructionDropsAPendingReport) {
  int reports = 0;
  {
    desk::LocalPushSdk sdk(loop_, rt::store::StoreFolder(folder_.path()));
    sdk.requestIds([&](const rt::push::PushIds&) { ++reports; });
  }
  // The same 1000 ms bring a report in the tests above, so a report that outlived its SDK would be
  // counted here.
  loop_.advance(1000);
  EXPECT_EQ(reports, 0);
}

}  // namespace
