#pragma once
// Measuring only: when the environment's LUMO_MEASURE_LOOP names a file, a 10 ms timer on
// the UI thread notes how late each of its ticks runs (anything that holds the event loop
// delays it), and once a second a line goes to that file: the system clock in ms, the
// longest lateness of that second in ms, the ticks it had, and the system clock when that
// latest tick ran ("1766620800123 4 100 1766620800071"). A stall of 3 s shows as one tick
// 3000 ms late; the stall is the 3 s before it ran. Unset, no file is made and no timer
// runs. The lines never go to the debug output, so a transcript stays as it is
// (bench/hostile_measure.sh reads them).

#include <cstdint>
#include <optional>

namespace desk::media {

// One second of ticks: the longest lateness, when that tick ran and how many ticks ran.
struct LoopLagSecond {
  std::int64_t longestLateMs = 0;
  std::int64_t longestAtMs = 0;
  int ticks = 0;
};

// The per-second fold of the ticks, on any monotonic clock in ms.
class LoopLagWindow {
 public:
  static constexpr std::int64_t kTickMs = 10;
  static constexpr std::int64_t kWindowMs = 1000;

  explicit LoopLagWindow(std::int64_t startMs) : windowStart_(startMs), lastTick_(startMs) {}
  // A tick ran at `nowMs`, due one interval after the one before; the finished second when
  // this tick ends it.
  std::optional<LoopLagSecond> tick(std::int64_t nowMs);

 private:
  std::int64_t windowStart_;
  std::int64_t lastTick_;
  LoopLagSecond current_;
};

// Starts the probe on the calling (UI) thread's loop when LUMO_MEASURE_LOOP is set; a no-op
// otherwise. Call once, after the application object exists.
void startLoopLagProbe();

}  // namespace desk::media
