// The played stream's lag bound: behind once decoded media had waited more than a second
// since its arrival; a skip (an idle decoder) clears it.
#include "desktop/media/playback_lag.h"

#include <gtest/gtest.h>

namespace {

using desk::media::PlaybackLag;

TEST(PlaybackLag, BehindOnlyWhenDecodedMediaWaitedMoreThanASecond) {
  PlaybackLag lag;
  EXPECT_FALSE(lag.behind());
  lag.decoded(5000, 6000);  // exactly the bound
  EXPECT_FALSE(lag.behind());
  lag.decoded(5000, 6001);
  EXPECT_TRUE(lag.behind());
  EXPECT_EQ(lag.lastWaitMs(), 1001);
  lag.decoded(6000, 6010);  // a burst decoded at once is no lag
  EXPECT_FALSE(lag.behind());
  lag.decoded(6000, 7500);
  lag.skipped();
  EXPECT_FALSE(lag.behind());
}

}  // namespace
