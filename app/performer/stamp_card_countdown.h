#pragma once
// The stamp card's countdown to the next stamp: what is left of the interval after the
// elapsed time, as the card shows it.

#include <cstdint>
#include <string>

#include "runtime/core/event_loop.h"

namespace app::performer {

// Shown for minutes and seconds when the card is full.
inline constexpr const char* STAMP_CARD_FULL_TEXT = "--";

struct StampCountdown {
  std::int64_t remainingSeconds = 0;  // interval * 60 - elapsed / 1000; zero or less: due
  std::string minutes;                // floor(remaining / 60), "0" in front below 10
  std::string seconds;                // remaining mod 60, "0" in front below 10

  bool due() const { return remainingSeconds <= 0; }
  bool operator==(const StampCountdown&) const = default;
};

// A remaining time below zero shows as "00" and "00".
StampCountdown stampCountdown(int intervalMinutes, rt::TimeMs elapsedMs);

}  // namespace app::performer
