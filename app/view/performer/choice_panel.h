#pragma once
// A setting dialog whose buttons each pick one value (the camera quality, the privacy
// filter): on opening, the button of the current value shows its selected look (2); a
// release on a button picks its value and returns the button to look 1; a release
// anywhere on the panel, on a button or not, closes it.

#include <functional>
#include <span>
#include <string_view>

#include "runtime/display/element.h"

namespace app::performer {

struct Choice {
  std::string_view button;
  int value;
};

class ChoicePanel {
 public:
  // `panel` holds a button per choice; `close` runs after a picked value's `pick`.
  ChoicePanel(rt::display::Element& panel, std::span<const Choice> choices, int current, std::function<void(int)> pick,
              std::function<void()> close);
};

}  // namespace app::performer
