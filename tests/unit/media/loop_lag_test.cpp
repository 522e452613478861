// The loop probe's per-second fold: the longest lateness of each second, when, and its ticks, a
// stall counted once in the second it ends, nothing negative for a tick that runs early.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/media/loop_lag.h"

namespace {

using desk::media::LoopLagSecond;
using desk::media::LoopLagWindow;

// The seconds the window gives for ticks at these moments (ms since its start).
std::vector<LoopLagSecond> secondsOf(const std::vector<std::int64_t>& ticks) {
  LoopLagWindow window(0);
  std::vector<LoopLagSecond> seconds;
  for (const std::int64_t at : ticks)
    if (const auto second = window.tick(at)) seconds.push_back(*second);
  return seconds;
}

std::vector<std::int64_t> everyTick(std::int64_t from, std::int64_t to, std::int64_t step = 10) {
  std::vector<std::int64_t> ticks;
  for (std::int64_t at = from; at <= to; at += step) ticks.push_back(at);
  return ticks;
}

TEST(LoopLagWindow, AnOnTimeSecondHasNoLatenessAndAHundredTicks) {
  const auto seconds = secondsOf(everyTick(10, 1000));
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_EQ(seconds[0].longestLateMs, 0);
  EXPECT_EQ(seconds[0].ticks, 100);
}

TEST(LoopLagWindow, TheLongestLatenessOfEachSecondAndAStallInTheSecondItEnds) {
  // 1st second: one tick 40 ms late, one 120 ms late; then a 2.5 s stall; then on time.
  std::vector<std::int64_t> ticks = {10, 20, 70, 80, 210, 220};
  for (const std::int64_t at : everyTick(230, 1000)) ticks.push_back(at);
  ticks.push_back(3510);
  for (const std::int64_t at : everyTick(3520, 4510)) ticks.push_back(at);
  const auto seconds = secondsOf(ticks);
  ASSERT_EQ(seconds.size(), 3u);
  EXPECT_EQ(seconds[0].longestLateMs, 120);
  EXPECT_EQ(seconds[0].longestAtMs, 210);
  EXPECT_EQ(seconds[1].longestLateMs, 2500);
  EXPECT_EQ(seconds[1].longestAtMs, 3510);
  EXPECT_EQ(seconds[1].ticks, 1);
  EXPECT_EQ(seconds[2].longestLateMs, 0);
  EXPECT_EQ(seconds[2].ticks, 100);
}

TEST(LoopLagWindow, TicksAheadOfTimeCountAsNotLate) {
  const auto seconds = secondsOf(everyTick(7, 1001, 7));
  ASSERT_EQ(seconds.size(), 1u);
  EXPECT_EQ(seconds[0].longestLateMs, 0);
}

}  // namespace
