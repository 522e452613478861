#pragma once
// The footer bar under the web pages, ctr_mc: back (prev_bt), forward (forw_bt) and reload
// (updt_bt) over the background back_mc. Each button shows frame 1 when it can act, 2 while
// pressed and 3 when it cannot act; a button on frame 3 takes no press and does nothing.

#include <functional>

#include "runtime/display/element.h"

namespace app::web {

class WebFooter {
 public:
  enum class Button { Back, Forward, Reload };
  static constexpr int FRAME_ACTIVE = 1;
  static constexpr int FRAME_PRESSED = 2;
  static constexpr int FRAME_INACTIVE = 3;

  // `bar` is ctr_mc; it must hold back_mc, prev_bt, forw_bt and updt_bt.
  explicit WebFooter(rt::display::Element& bar);

  // Each button's release runs `pressed` with the button; wiring again replaces the action.
  void wire(std::function<void(Button)> pressed);
  // Shows the state: the bar visible or not, back and forward active or inactive.
  void show(bool visible, bool canGoBack, bool canGoForward);
  // Stretches the background across `width` design units starting `left` units from the
  // canvas's left edge, and puts the bar's bottom at `bottom`.
  void layOut(double left, double width, double bottom);
  // The bar's height in its parent's units.
  double height() const { return bar_.height(); }

 private:
  rt::display::Element& bar_;
  rt::display::Element& background_;
  rt::display::Element& back_;
  rt::display::Element& forward_;
  rt::display::Element& reload_;
};

}  // namespace app::web
