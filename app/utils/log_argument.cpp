#include "app/utils/log_argument.h"

#include <charconv>
#include <cmath>

namespace app {

// The shortest text that reads back as the same number; whole numbers without a
// fraction ("21"), and the platform's names for the special values.
LogArgument::LogArgument(double number) {
  if (std::isnan(number)) {
    text_ = "NaN";
  } else if (std::isinf(number)) {
    text_ = number > 0 ? "Infinity" : "-Infinity";
  } else {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
    text_ = std::string(buffer, result.ptr);
  }
}

}  // namespace app
