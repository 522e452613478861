#include "app/utils/cache_breaker.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <random>

namespace app {

UnitRandom systemUnitRandom() {
  auto engine = std::make_shared<std::mt19937_64>(std::random_device{}());
  return [engine] { return std::uniform_real_distribution<double>(0.0, 1.0)(*engine); };
}

std::string cacheBreakingQuery(double limit, const UnitRandom& random) {
  double value = random() * limit;
  // A random source that strays outside [0, 1) must not put a bad number in an address.
  if (!std::isfinite(value) || value < 0 || value >= limit) value = 0;
  char digits[400];
  const auto end = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed).ptr;
  return "?d=" + std::string(digits, end);
}

}  // namespace app
