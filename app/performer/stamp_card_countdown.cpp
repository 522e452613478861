/*
 * Turns elapsed milliseconds into the time left and its two-digit texts.
 */
#include "app/performer/stamp_card_countdown.h"

#include <algorithm>

namespace app::performer {
namespace {

std::string twoDigits(std::int64_t value) { return (value < 10 ? "0" : "") + std::to_string(value); }

}  // namespace

StampCountdown stampCountdown(int intervalMinutes, rt::TimeMs elapsedMs) {
  // Elapsed time is cut to whole seconds: 5 minutes with 61999 ms gone leave 300 - 61 = 239, shown
  // as "03" and "59".
  const std::int64_t remaining = static_cast<std::int64_t>(intervalMinutes) * 60 - elapsedMs / 1000;
  const std::int64_t shown = std::max<std::int64_t>(remaining, 0);
  return {remaining, twoDigits(shown / 60), twoDigits(shown % 60)};
}

}  // namespace app::performer
