#pragma once
// Where a pop-up panel of the member's chat screen shows: in portrait at its design place
// above the menu bar (x 0, y 1086 in view_mc); in landscape, where that place lies below
// the screen, centred on the screen.

#include "runtime/display/element.h"
#include "runtime/display/stage.h"

namespace app {

inline constexpr double POP_UP_X = 0, POP_UP_Y = 1086;
inline constexpr double POP_UP_WIDTH = 1080, POP_UP_HEIGHT = 810;

inline void placePopUp(rt::display::Element& panel) {
  const auto* stage = panel.stage();
  if (!stage || !panel.parent() || stage->orientation() == rt::display::Orientation::Portrait)
    return panel.setPosition(POP_UP_X, POP_UP_Y);
  const auto centre = panel.parent()->globalToLocal({stage->width() / 2.0, stage->height() / 2.0});
  panel.setPosition(centre.x - POP_UP_WIDTH / 2, centre.y - POP_UP_HEIGHT / 2);
}

}  // namespace app
