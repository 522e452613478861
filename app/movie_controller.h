#pragma once
// The press look every button of the app uses. A button has at least two frames: 1 idle
// and 2 pressed; a button with several states has one idle/pressed pair per state (1/2,
// 3/4, 5/6). Pressing shows the pressed look, the finger leaving shows the idle look
// again, and a release acts only while the pressed look shows, so sliding off cancels a
// tap. An element whose `enabled` is false never changes frame through this utility.

#include <functional>

#include "runtime/display/element.h"
#include "runtime/display/events.h"

namespace app {

class MovieController {
 public:
  MovieController() = delete;

  // ---- Frame operations; each works on the element whose listener runs.
  static void goStop(rt::display::Event& event, int frame);  // if enabled, show `frame`
  static void goStop1(rt::display::Event& event) { goStop(event, 1); }
  static void goStop2(rt::display::Event& event) { goStop(event, 2); }
  static void goStop3(rt::display::Event& event) { goStop(event, 3); }
  static void goStop4(rt::display::Event& event) { goStop(event, 4); }
  static void goStop2Select(rt::display::Event& event);   // 2 unless it shows 3 (selected)
  static void goStop1Select(rt::display::Event& event);   // 1 unless it shows 3
  static void goStop2Select4(rt::display::Event& event);  // press of a paired button: 1→2, 3→4, 5→6
  static void goStop1Select4(rt::display::Event& event);  // leave of a paired button: 2→1, 4→3, 6→5
  static void goStopOver(rt::display::Event& event);      // 1→2 only
  static void goStopOut(rt::display::Event& event);       // 2→1 only

  // Marks the element as a button (hand cursor); hovering shows frame 2, leaving frame 1.
  static void addMCEvent(rt::display::Element& element);
  // Takes away the hover and leave reactions of addMCEvent.
  static void removeMCEvent(rt::display::Element& element);

  // ---- The button convention
  enum class Looks { Single, Paired };  // 1/2 only, or the pairs 1/2, 3/4, 5/6

  // Press shows the pressed look, leave the idle look. Wiring twice has no further effect.
  static void addPressLook(rt::display::Element& button, Looks looks = Looks::Single);
  // Frame 2, or with paired looks 2, 4 or 6.
  static bool showsPressedLook(const rt::display::Element& button, Looks looks = Looks::Single);

  enum class ActsOn { PressedLook, AnyRelease };
  enum class Reset { ToIdle, Keep };
  // The release action of a button, replacing any earlier one. With ActsOn::PressedLook it
  // runs only while the pressed look shows; Reset::ToIdle puts the button back to frame 1
  // before the action runs.
  static void onRelease(rt::display::Element& button, std::function<void()> action,
                        ActsOn when = ActsOn::PressedLook, Reset reset = Reset::ToIdle, Looks looks = Looks::Single);
};

}  // namespace app
