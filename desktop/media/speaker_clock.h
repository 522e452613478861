#pragma once
// The speaker's played position as a smooth clock: a device reports its position in steps
// (a period or a timing update at a time), which would show pictures in bursts and pass
// over some. Between two reports the position runs on at the loop's pace, never backwards;
// a report that has not moved for kStallMs makes it none (a stopped device, or one playing
// only silence, is no clock) until it moves again.

#include <algorithm>
#include <cstdint>
#include <optional>

#include "runtime/core/event_loop.h"

namespace desk::media {

class SpeakerClock {
 public:
  static constexpr rt::TimeMs kStallMs = 100;

  // A new speaker: its position starts at 0.
  void start(rt::TimeMs now) {
    reportedUs_ = 0;
    shownUs_ = 0;
    movedAt_ = now;
  }
  // The played position now, given the device's latest report.
  std::optional<std::int64_t> playedUs(std::int64_t reportedUs, rt::TimeMs now) {
    if (reportedUs != reportedUs_) {
      reportedUs_ = reportedUs;
      movedAt_ = now;
    }
    const rt::TimeMs since = now - movedAt_;
    if (since > kStallMs) {
      shownUs_ = reportedUs_;  // what ran on past a stopped device is not kept
      return std::nullopt;
    }
    // A report behind the clock's reading (the device's update lagged its sound) holds it
    // until the sound catches up; one ahead (a restarted feed, sound passed over) is taken.
    shownUs_ = reportedUs_ < shownUs_ && shownUs_ - reportedUs_ <= kStallMs * 1000
                   ? std::max(shownUs_, reportedUs_ + since * 1000)
                   : reportedUs_ + since * 1000;
    return shownUs_;
  }

 private:
  std::int64_t reportedUs_ = 0;
  std::int64_t shownUs_ = 0;
  rt::TimeMs movedAt_ = 0;
};

}  // namespace desk::media
