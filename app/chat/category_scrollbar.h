#pragma once
// The row of stamp category buttons on the template panel's stamp page: the buttons in
// `content.contentBody`, a finger-scrolled strip on the x axis (scroll_list.h) whose
// slider and track show unless the buttons fit the window. `arrowUp` and `arrowDown` step
// it left and right.

#include "app/chat/scroll_list.h"

namespace app {

class CategoryScrollbar {
 public:
  CategoryScrollbar(rt::EventLoop& loop, rt::display::Element& root);
  ~CategoryScrollbar();

  // Takes every button off the strip.
  void removeButtons();
  // Adds a button placed by the caller; reset() afterwards measures the strip again.
  void addButton(rt::display::Element::Ptr button);
  // A new kit for the buttons as they are now, the strip at its start.
  void reset() { list_.reset(ScrollList::Place::Top); }


 private:
  ScrollList list_;
};

}  // namespace app
