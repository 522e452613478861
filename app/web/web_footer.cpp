/*
 * Drives the footer bar: one set of handlers turns releases into Button values for the owner, and
 * the frames of back and forward show what the owner reports about the history. The bar holds no
 * navigation state of its own.
 */
#include "app/web/web_footer.h"

#include "app/movie_controller.h"

namespace app::web {
namespace {
constexpr const char* kPressKey = "WebFooter.press";
constexpr const char* kLeaveKey = "WebFooter.leave";
}  // namespace

// Each child is dereferenced unchecked, so the design must be verified first, as
// WebNavigationHost::create does.
WebFooter::WebFooter(rt::display::Element& bar)
    : bar_(bar),
      background_(*bar.child("back_mc")),
      back_(*bar.child("prev_bt")),
      forward_(*bar.child("forw_bt")),
      reload_(*bar.child("updt_bt")) {}

void WebFooter::wire(std::function<void(Button)> pressed) {
  const std::pair<rt::display::Element*, Button> buttons[] = {
      {&back_, Button::Back}, {&forward_, Button::Forward}, {&reload_, Button::Reload}};
  for (auto [element, button] : buttons) {
    element->setButtonMode(true);
    // The pressed look only from the active look: an inactive button stays as it is.
    element->listen(rt::display::EventType::PointerDown, kPressKey, MovieController::goStop2Select);
    element->listen(rt::display::EventType::PointerLeave, kLeaveKey, MovieController::goStop1Select);
    MovieController::onRelease(*element, [pressed, which = button] { pressed(which); });
  }
}

void WebFooter::show(bool visible, bool canGoBack, bool canGoForward) {
  bar_.setVisible(visible);
  back_.gotoAndStop(canGoBack ? FRAME_ACTIVE : FRAME_INACTIVE);
  forward_.gotoAndStop(canGoForward ? FRAME_ACTIVE : FRAME_INACTIVE);
}

void WebFooter::layOut(double left, double width, double bottom) {
  // The background sits inside the bar, so the bar's own offset is taken off: left -20 with the
  // bar at 10 gives -30.
  background_.setX(left - bar_.x());
  background_.setWidth(width);
  bar_.setY(bottom - bar_.height());
}

}  // namespace app::web
