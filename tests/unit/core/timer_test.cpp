/*
 * Checks the virtual loop and the Timer that runs on it. Time moves only when a test calls
 * advance, which runs the tasks that fall due in order and sets the clock to each task's due time
 * as it runs. Timer tests record ticks against that clock, so delays are checked to the
 * millisecond without real waiting.
 */
#include "runtime/core/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/core/virtual_loop.h"

namespace {

TEST(VirtualLoop, RunsTasksInDueOrderThenSchedulingOrder) {
  rt::VirtualLoop loop;
  std::vector<std::string> seen;
  loop.callAfter(500, [&] { seen.push_back("b500"); });
  loop.callAfter(100, [&] { seen.push_back("a100"); });
  loop.callAfter(500, [&] { seen.push_back("c500"); });
  loop.post([&] { seen.push_back("now"); });
  // Returns how many tasks ran: the posted one and a100. The two tasks at 500 are one millisecond
  // outside the window.
  EXPECT_EQ(loop.advance(499), 2u);
  EXPECT_EQ(seen, (std::vector<std::string>{"now", "a100"}));
  loop.advance(1);
  EXPECT_EQ(seen, (std::vector<std::string>{"now", "a100", "b500", "c500"}));
  EXPECT_EQ(loop.now(), 500);
}

TEST(VirtualLoop, TaskSeesItsOwnDueTimeAndCancelledTasksNeverRun) {
  rt::VirtualLoop loop(1000);
  rt::TimeMs seenAt = 0;
  bool cancelledRan = false;
  loop.callAfter(250, [&] { seenAt = loop.now(); });
  auto id = loop.callAfter(100, [&] { cancelledRan = true; });
  loop.cancel(id);
  loop.cancel(id);  // twice is harmless
  loop.advance(10'000);
  // The clock starts at 1000, so the task is due at 1250 and reads that, not the 11000 at which
  // the advance ends.
  EXPECT_EQ(seenAt, 1250);
  EXPECT_FALSE(cancelledRan);
  EXPECT_EQ(loop.now(), 11'000);
}

TEST(VirtualLoop, TasksScheduledDuringAdvanceRunWhenDueWithinTheWindow) {
  rt::VirtualLoop loop;
  std::vector<rt::TimeMs> at;
  loop.callAfter(10, [&] {
    at.push_back(loop.now());
    loop.callAfter(10, [&] { at.push_back(loop.now()); });
  });
  // The first task runs at 10 and schedules the second for 20, beyond this window. The next 5
  // reach exactly 20, and a task due at the very end of a window still runs.
  loop.advance(15);
  EXPECT_EQ(at, (std::vector<rt::TimeMs>{10}));
  loop.advance(5);
  EXPECT_EQ(at, (std::vector<rt::TimeMs>{10, 20}));
}

// The app's own periods: each fires at exactly its delay and not a millisecond earlier.
class AppTimerPeriod : public ::testing::TestWithParam<rt::TimeMs> {};

TEST_P(AppTimerPeriod, OneShotFiresOnceAtItsDelay) {
  rt::VirtualLoop loop;
  // The last argument is the number of ticks before the timer completes. Without it, as in the
  // repeating test, the timer runs until stopped.
  rt::Timer timer(loop, GetParam(), 1);
  int ticks = 0, completes = 0;
  timer.onTick = [&] { ++ticks; };
  timer.onComplete = [&] { ++completes; };
  timer.start();
  // Stops one millisecond short, so a timer that fires early is caught as surely as one that fires
  // late.
  loop.advance(GetParam() - 1);
  EXPECT_EQ(ticks, 0);
  loop.advance(1);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(timer.running());
  loop.advance(GetParam() * 3);
  EXPECT_EQ(ticks, 1);
}

TEST_P(AppTimerPeriod, RepeatingFiresEveryPeriodUntilStopped) {
  rt::VirtualLoop loop;
  rt::Timer timer(loop, GetParam());
  std::vector<rt::TimeMs> at;
  timer.onTick = [&] { at.push_back(loop.now()); };
  timer.start();
  loop.advance(GetParam() * 3);
  EXPECT_EQ(at, (std::vector<rt::TimeMs>{GetParam(), 2 * GetParam(), 3 * GetParam()}));
  timer.stop();
  loop.advance(GetParam() * 3);
  EXPECT_EQ(at.size(), 3u);
  // Stopping keeps the count of ticks so far.
  EXPECT_EQ(timer.currentCount(), 3);
}

// 500 ms foreground delay, 3 s log batch, 10 s two-shot wait, 15 s connection check,
// 60 s point refresh and minute report, 30 min diamond timer.
INSTANTIATE_TEST_SUITE_P(Periods, AppTimerPeriod,
                         ::testing::Values(500, 3'000, 10'000, 15'000, 60'000, 30 * 60'000));

TEST(Timer, ResetAndStartAgainRestartsTheDelayFromNow) {
  // The log batch pattern: every new line pushes the send 3 s past the latest line.
  rt::VirtualLoop loop;
  rt::Timer timer(loop, 3000, 1);
  std::vector<rt::TimeMs> at;
  timer.onTick = [&] { at.push_back(loop.now()); };
  timer.start();
  loop.advance(2000);
  // The reset at 2000 drops the tick due at 3000, and the new start makes it 5000. The advance of
  // 2999 ends at 4999, just before it.
  timer.reset();
  timer.start();
  loop.advance(2999);
  EXPECT_TRUE(at.empty());
  loop.advance(1);
  EXPECT_EQ(at, (std::vector<rt::TimeMs>{5000}));
}

TEST(Timer, StopFromItsOwnTickEndsARepeatingTimer) {
  rt::VirtualLoop loop;
  rt::Timer timer(loop, 100);
  int ticks = 0;
  timer.onTick = [&] {
    // Stopping inside the callback must also prevent the next tick from being scheduled; otherwise
    // the pending count below would not be 0.
    if (++ticks == 2) timer.stop();
  };
  timer.start();
  loop.advance(1000);
  EXPECT_EQ(ticks, 2);
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(Timer, DestroyedTimerLeavesNothingScheduled) {
  rt::VirtualLoop loop;
  {
    rt::Timer timer(loop, 100);
    timer.start();
    EXPECT_EQ(loop.pendingCount(), 1u);
  }
  // The destructor has to cancel the scheduled tick, since a callback left in the loop would reach
  // into a timer that no longer exists.
  EXPECT_EQ(loop.pendingCount(), 0u);
}

}  // namespace
