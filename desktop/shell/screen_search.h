#pragma once
// What a person can see on the stage: elements shown and texts shown, for scripts that
// wait for them.

#include <optional>
#include <string_view>

#include "runtime/display/element.h"

namespace desk {

// Whether `text` appears in a shown text field, in a paragraph of a shown rich-text view
// (the chat log) or in a label of a shown element's frame.
bool showsText(const rt::display::Element& root, std::string_view text);
// The centre of the element's content on the stage, when it is shown and has content.
std::optional<rt::display::Point> shownCentre(const rt::display::Element& e);

}  // namespace desk
