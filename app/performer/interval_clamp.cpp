/*
 * Swaps an unusable period for the range's fallback, pulls the rest to the nearest bound and logs
 * only a change.
 */
#include "app/performer/interval_clamp.h"

#include <cmath>
#include <string>

#include "app/utils/external_logger.h"

namespace app::performer {

double clampInterval(std::string_view name, double seconds, const IntervalRange& range) {
  double kept = seconds;
  if (!std::isfinite(seconds) || seconds <= 0)
    kept = range.fallback;
  else if (seconds < range.min)
    kept = range.min;
  else if (seconds > range.max)
    kept = range.max;
  // NaN differs from itself, so it is logged too.
  if (kept != seconds)
    ExternalLogger::warn(std::string(name) + " interval " + std::to_string(seconds) + " s out of range, using " +
                         std::to_string(kept) + " s");
  return kept;
}

}  // namespace app::performer
