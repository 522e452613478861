/*
 * Checks the wait before a push reconnect, which starts at one second and doubles with each
 * failure up to a minute.
 */
#include "desktop/push/push_channel.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

TEST(PushChannel, ReconnectsBackOffByDoublingUpToAMinute) {
  // Five failures give 32 s; a sixth would give 64 s and is held at 60 s. The row with 1000
  // failures shows that the doubling must not overflow.
  const std::vector<std::pair<int, rt::TimeMs>> table = {{0, 1'000},  {1, 2'000},  {2, 4'000},  {3, 8'000},
                                                         {5, 32'000}, {6, 60'000}, {7, 60'000}, {1000, 60'000}};
  for (const auto& [failures, delay] : table) EXPECT_EQ(desk::pushReconnectDelayMs(failures), delay) << failures;
}

}  // namespace
