/*
 * Puts buttons into the body of an x-axis ScrollList and takes them out again, also on
 * destruction; adding or removing one does not measure the strip anew.
 */
#include "app/chat/category_scrollbar.h"

namespace app {

CategoryScrollbar::CategoryScrollbar(rt::EventLoop& loop, rt::display::Element& root)
    : list_(loop, root, ScrollList::SliderShown::Always, rt::display::Axis::X) {}

CategoryScrollbar::~CategoryScrollbar() { removeButtons(); }

void CategoryScrollbar::removeButtons() {
  auto& body = list_.contentBody();
  while (!body.children().empty()) body.removeChild(*body.children().back());
}

void CategoryScrollbar::addButton(rt::display::Element::Ptr button) { list_.contentBody().addChild(std::move(button)); }

}  // namespace app
