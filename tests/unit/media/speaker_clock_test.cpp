// The speaker's position between its reports: it runs on at the loop's pace, never
// backwards, and is none once the device has not moved for kStallMs.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "desktop/media/speaker_clock.h"
#include "runtime/core/virtual_loop.h"

namespace {

using desk::media::SpeakerClock;

TEST(SpeakerClockTest, RunsOnBetweenReportsWithoutGoingBack) {
  rt::VirtualLoop loop{5000};
  SpeakerClock clock;
  clock.start(loop.now());
  struct Step {
    rt::TimeMs advanceMs;
    std::int64_t reportedUs;
    std::optional<std::int64_t> playedUs;
  };
  const Step steps[] = {
      {0, 0, 0},
      {10, 0, 10'000},         // no report yet: on at the loop's pace
      {30, 40'000, 40'000},    // a report in a step of 40 ms is taken
      {20, 40'000, 60'000},    // and run on from
      {5, 50'000, 60'000},     // a report behind the clock holds it, never back
      {5, 50'000, 60'000},
      {10, 80'000, 80'000},    // one ahead is taken
      {SpeakerClock::kStallMs, 80'000, 180'000},
      {1, 80'000, std::nullopt},  // stopped: no clock
      {50, 90'000, 90'000},       // moving again
      {0, 500'000, 500'000},      // far ahead (sound passed over): taken at once
  };
  for (const Step& s : steps) {
    loop.advance(s.advanceMs);
    EXPECT_EQ(clock.playedUs(s.reportedUs, loop.now()), s.playedUs) << "reported " << s.reportedUs;
  }
}

}  // namespace
