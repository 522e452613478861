#pragma once
// Periods the server hands the performer's stay (the room keep-alive, the idle snapshot)
// come from outside: a period of 0, a negative one or one beyond reason would spin a timer
// or never fire. Each is kept within its range, with one log line naming the period when
// it had to be changed.

#include <string_view>

namespace app::performer {

struct IntervalRange {
  double min;       // seconds
  double max;       // seconds
  double fallback;  // for 0, negative or not a number
};

inline constexpr IntervalRange KEEP_ALIVE_RANGE{5, 600, 60};
inline constexpr IntervalRange SNAPSHOT_RANGE{5, 3600, 60};

// `seconds` within `range`; a change is written to the remote log with `name`.
double clampInterval(std::string_view name, double seconds, const IntervalRange& range);

}  // namespace app::performer
