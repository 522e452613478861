#pragma once
// A pop-up panel of the chat screen goes on top of its parent's children when it opens,
// so that it covers whatever else is open.

#include "runtime/display/element.h"

namespace app {

inline void putOnTop(rt::display::Element& parent, rt::display::Element& child) {
  if (parent.children().empty() || parent.children().back().get() == &child) return;
  auto kept = parent.removeChild(child);
  if (kept) parent.addChild(std::move(kept));
}

}  // namespace app
