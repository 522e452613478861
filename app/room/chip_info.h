#pragma once
// The three presents of a stay, read once from the registration record's
// flashChipPoint1..3 and flashChipMessage1..3: the points each gives the performer and the
// text shown on its button and sent with it. A missing or non-integral amount reads as 0.

#include <array>
#include <string>

#include "runtime/net/amf0/value.h"

namespace app {

struct ChipInfo {
  std::array<int, 3> chipPoint{};
  std::array<std::string, 3> chipMessage{};

  static ChipInfo fromRecord(const rt::amf0::Value& record) {
    ChipInfo info;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::string n = std::to_string(i + 1);
      const auto& point = record["flashChipPoint" + n];
      const double value = point.isNumber() ? point.asNumber() : 0;
      info.chipPoint[i] = value > 0 && value < 1e9 && value == static_cast<double>(static_cast<int>(value))
                              ? static_cast<int>(value)
                              : 0;
      info.chipMessage[i] = record["flashChipMessage" + n].asString();
    }
    return info;
  }
  // No present is offered when every amount is 0.
  bool any() const { return chipPoint[0] > 0 || chipPoint[1] > 0 || chipPoint[2] > 0; }
};

}  // namespace app
