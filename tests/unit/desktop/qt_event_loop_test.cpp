/*
 * Checks the Qt-backed event loop through real time: tasks are scheduled, the Qt events are run
 * until a condition holds or a limit passes, and the recorded order is compared. The tasks write
 * into locals of the test by reference, so each test waits for its last expected task before it
 * looks at the result. The cases cover ordering, due times, cancelling, tasks that throw, and a
 * timer built on top of the loop.
 */
#include "desktop/runtime/qt_event_loop.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "runtime/core/debug_output.h"
#include "runtime/core/timer.h"
#include "tests/support/qt_test_support.h"

namespace {

class QtEventLoopTest : public ::testing::Test {
 protected:
  // A Qt application object has to exist before the test body builds a loop and runs events.
  void SetUp() override { desk_test::application(); }
};

// The due time decides first and the order of scheduling breaks ties: "a0" is scheduled fourth but
// due at once, so it runs first, and "b20" stays ahead of "b20second".
TEST_F(QtEventLoopTest, RunsTasksInDueOrderThenArrival) {
  desk::QtEventLoop loop;
  std::vector<std::string> seen;
  loop.callAfter(40, [&] { seen.push_back("c40"); });
  loop.callAfter(20, [&] { seen.push_back("b20"); });
  loop.callAfter(40, [&] { seen.push_back("d40"); });
  loop.post([&] { seen.push_back("a0"); });
  loop.callAfter(20, [&] { seen.push_back("b20second"); });
  ASSERT_TRUE(desk_test::waitUntil([&] { return seen.size() == 5; }, 3000));
  EXPECT_EQ(seen, (std::vector<std::string>{"a0", "b20", "b20second", "c40", "d40"}));
}

TEST_F(QtEventLoopTest, ATaskNeverRunsBeforeItsDueTime) {
  desk::QtEventLoop loop;
  const rt::TimeMs scheduledAt = loop.now();
  // -1 means "not run yet"; the wait below ends as soon as a real time replaces it.
  rt::TimeMs ranAt = -1;
  loop.callAfter(60, [&] { ranAt = loop.now(); });
  ASSERT_TRUE(desk_test::waitUntil([&] { return ranAt >= 0; }, 3000));
  EXPECT_GE(ranAt - scheduledAt, 60);
}

TEST_F(QtEventLoopTest, TasksPostedByARunningTaskRunAfterThoseAlreadyDue) {
  desk::QtEventLoop loop;
  std::vector<std::string> seen;
  loop.post([&] {
    seen.push_back("first");
    loop.post([&] { seen.push_back("posted by first"); });
    // Time 0 is long past, yet this task must run neither ahead of "second" nor ahead of the task
    // posted just before it. Sorting by the raw due time would put it first.
    loop.callAt(0, [&] { seen.push_back("scheduled in the past by first"); });
  });
  loop.post([&] { seen.push_back("second"); });
  ASSERT_TRUE(desk_test::waitUntil([&] { return seen.size() == 4; }, 3000));
  EXPECT_EQ(seen, (std::vector<std::string>{"first", "second", "posted by first", "scheduled in the past by first"}));
}

TEST_F(QtEventLoopTest, CancelledTasksNeverRunIncludingOnesDueInTheSameTurn) {
  desk::QtEventLoop loop;
  std::vector<std::string> seen;
  const auto dropped = loop.callAfter(10, [&] { seen.push_back("dropped"); });
  // Captured by reference, since the id is known only after the cancelling task has been
  // scheduled. By the time that task runs, the variable holds the real id.
  rt::TaskId laterInTurn = 0;
  loop.callAfter(20, [&] {
    seen.push_back("canceller");
    loop.cancel(laterInTurn);
  });
  laterInTurn = loop.callAfter(20, [&] { seen.push_back("cancelled by an earlier task"); });
  loop.callAfter(30, [&] { seen.push_back("last"); });
  loop.cancel(dropped);
  loop.cancel(dropped);  // twice, and unknown ids, are harmless
  loop.cancel(987654);
  ASSERT_TRUE(desk_test::waitUntil([&] { return !seen.empty() && seen.back() == "last"; }, 3000));
  // Keeps the events running after "last", so a cancelled task that was merely late would still
  // show up in the list.
  desk_test::runEventsFor(30);
  EXPECT_EQ(seen, (std::vector<std::string>{"canceller", "last"}));
}

TEST_F(QtEventLoopTest, AThrowingTaskGoesToTheHandlerAndTheLoopGoesOn) {
  desk::QtEventLoop loop;
  std::vector<std::string> errors;
  // The handler gets an exception_ptr, so rethrowing is the way to learn the type. One task throws
  // a standard exception and the other a plain int, which shows that the loop does not rely on
  // std::exception.
  loop.setUncaughtErrorHandler([&](std::exception_ptr thrown) {
    try {
      std::rethrow_exception(thrown);
    } catch (const std::runtime_error& e) {
      errors.emplace_back(e.what());
    } catch (int value) {
      errors.emplace_back("int " + std::to_string(value));
    }
  });
  bool ranAfter = false;
  loop.post([] { throw std::runtime_error("boom"); });
  loop.post([] { throw 42; });
  // Due later than both throwing tasks, so once it has run, both errors must have been handed
  // over.
  loop.callAfter(5, [&] { ranAfter = true; });
  ASSERT_TRUE(desk_test::waitUntil([&] { return ranAfter; }, 3000));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "boom");
  EXPECT_EQ(errors[1], "int 42");
}

TEST_F(QtEventLoopTest, WithoutAHandlerAThrowingTaskIsWrittenToTheDebugOutput) {
  desk::QtEventLoop loop;
  std::vector<std::string> lines;
  auto previous = rt::setDebugSink([&](std::string_view line) { lines.emplace_back(line); });
  bool done = false;
  loop.post([] { throw std::runtime_error("lost answer"); });
  loop.post([&] { done = true; });
  const bool finished = desk_test::waitUntil([&] { return done; }, 3000);
  // The sink refers to the local `lines`, so the previous one goes back before any ASSERT can
  // leave the test. That is why the wait's result is kept in `finished` and checked afterwards.
  rt::setDebugSink(std::move(previous));
  ASSERT_TRUE(finished);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("lost answer"), std::string::npos);
}

// The timer gets an interval of 10 and a count of 3, so three ticks come before completion, and
// the timer no longer runs afterwards.
TEST_F(QtEventLoopTest, DrivesThePlatformTimer) {
  desk::QtEventLoop loop;
  rt::Timer timer(loop, 10, 3);
  int ticks = 0;
  bool complete = false;
  timer.onTick = [&] { ++ticks; };
  timer.onComplete = [&] { complete = true; };
  timer.start();
  ASSERT_TRUE(desk_test::waitUntil([&] { return complete; }, 3000));
  EXPECT_EQ(ticks, 3);
  EXPECT_FALSE(timer.running());
}

}  // namespace
