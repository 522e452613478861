/*
 * Checks a calculation that turns an interval in minutes and the elapsed milliseconds into signed
 * seconds left and the minute and second texts.
 */
#include "app/performer/stamp_card_countdown.h"

#include <gtest/gtest.h>

namespace {

using app::performer::stampCountdown;
using app::performer::StampCountdown;

TEST(StampCardCountdown, ShowsMinutesAndSecondsWithALeadingZero) {
  EXPECT_EQ(stampCountdown(20, 0), (StampCountdown{1200, "20", "00"}));
  EXPECT_EQ(stampCountdown(20, 1000), (StampCountdown{1199, "19", "59"})) << "the first tick of 20 minutes";
  EXPECT_EQ(stampCountdown(20, 1'199'000 - 9000), (StampCountdown{10, "00", "10"}));
  // 1191.5 s count as 1191 whole seconds, so 1200 - 1191 = 9 are left.
  EXPECT_EQ(stampCountdown(20, 1'191'500), (StampCountdown{9, "00", "09"})) << "partial seconds round down";
  EXPECT_EQ(stampCountdown(120, 0), (StampCountdown{7200, "120", "00"}));
}

TEST(StampCardCountdown, IsDueAtZeroAndShowsZeroPastIt) {
  EXPECT_FALSE(stampCountdown(1, 59'000).due());
  EXPECT_TRUE(stampCountdown(1, 60'000).due());
  // The number goes below zero, 60 - 75 = -15, but the texts stop at 00.
  EXPECT_EQ(stampCountdown(1, 75'000), (StampCountdown{-15, "00", "00"}));
}

}  // namespace
