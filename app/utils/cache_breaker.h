#pragma once
// The "?d=<random real>" query that keeps caches from answering a document request.

#include <functional>
#include <string>

namespace app {

// A random real in [0, 1); tests pass a fixed one.
using UnitRandom = std::function<double()>;
// Uniform over [0, 1), seeded from the system's random device.
UnitRandom systemUnitRandom();

// "?d=" + a random real in [0, limit) in plain decimal (no exponent).
std::string cacheBreakingQuery(double limit, const UnitRandom& random);

}  // namespace app
