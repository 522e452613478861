/*
 * Switches buttons between frames as pointer events arrive. Every frame change passes through
 * step(), which leaves disabled elements alone. No press state is stored here: the press handler
 * sets the pressed frame, and the release handler reads that frame to decide whether the action
 * runs.
 */
#include "app/movie_controller.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::Event;
using rt::display::EventType;

// Each role has its own key, so the press look and the hover look can both listen for PointerLeave
// on one element without displacing each other.
constexpr const char* kPressKey = "MovieController.press";
constexpr const char* kLeaveKey = "MovieController.leave";
constexpr const char* kHoverKey = "MovieController.hover";
constexpr const char* kOutKey = "MovieController.out";
constexpr const char* kReleaseKey = "MovieController.release";

// Shows `to` when the element is enabled and shows `from` (any frame when from is 0).
void step(Element* e, int from, int to) {
  if (!e || !e->enabled()) return;
  if (from != 0 && e->currentFrame() != from) return;
  e->gotoAndStop(to);
}

}  // namespace

void MovieController::goStop(Event& event, int frame) { step(event.currentTarget, 0, frame); }

void MovieController::goStop2Select(Event& event) {
  // Tested here because step() can require one frame but cannot exclude one.
  if (event.currentTarget && event.currentTarget->currentFrame() != 3) step(event.currentTarget, 0, 2);
}

void MovieController::goStop1Select(Event& event) {
  if (event.currentTarget && event.currentTarget->currentFrame() != 3) step(event.currentTarget, 0, 1);
}

void MovieController::goStop2Select4(Event& event) {
  // Frame 3 becomes 4. A frame that is not an idle one, such as 2 on a second press, matches
  // nothing and stays.
  for (int idle : {1, 3, 5})
    if (event.currentTarget && event.currentTarget->currentFrame() == idle) return step(event.currentTarget, idle, idle + 1);
}

void MovieController::goStop1Select4(Event& event) {
  for (int pressed : {2, 4, 6})
    if (event.currentTarget && event.currentTarget->currentFrame() == pressed)
      return step(event.currentTarget, pressed, pressed - 1);
}

void MovieController::goStopOver(Event& event) { step(event.currentTarget, 1, 2); }
void MovieController::goStopOut(Event& event) { step(event.currentTarget, 2, 1); }

void MovieController::addMCEvent(Element& element) {
  element.setButtonMode(true);
  element.listen(EventType::PointerEnter, kHoverKey, goStopOver);
  element.listen(EventType::PointerLeave, kOutKey, goStopOut);
}

void MovieController::removeMCEvent(Element& element) {
  element.unlisten(EventType::PointerEnter, kHoverKey);
  element.unlisten(EventType::PointerLeave, kOutKey);
}

void MovieController::addPressLook(Element& button, Looks looks) {
  if (looks == Looks::Paired) {
    button.listen(EventType::PointerDown, kPressKey, goStop2Select4);
    button.listen(EventType::PointerLeave, kLeaveKey, goStop1Select4);
  } else {
    // These set frame 2 or 1 from whatever frame shows, so a button that keeps a state in frames 3
    // to 6 needs the paired looks.
    button.listen(EventType::PointerDown, kPressKey, goStop2);
    button.listen(EventType::PointerLeave, kLeaveKey, goStop1);
  }
}

bool MovieController::showsPressedLook(const Element& button, Looks looks) {
  const int f = button.currentFrame();
  return looks == Looks::Paired ? (f == 2 || f == 4 || f == 6) : f == 2;
}

void MovieController::onRelease(Element& button, std::function<void()> action, ActsOn when, Reset reset, Looks looks) {
  button.listen(EventType::PointerUp, kReleaseKey, [action = std::move(action), when, reset, looks](Event& event) {
    Element* e = event.currentTarget;
    // The look has to be read before the reset below; afterwards frame 1 would show and the action
    // would not run.
    if (when == ActsOn::PressedLook && !showsPressedLook(*e, looks)) return;
    // This goes to frame 1 with paired looks too: a button released on frame 4 shows 1, not 3,
    // unless the caller passes Reset::Keep.
    if (reset == Reset::ToIdle) step(e, 0, 1);
    action();
  });
}

}  // namespace app
