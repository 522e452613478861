/*
 * Searches the element tree for text a person could read and finds the point at which a shown
 * element can be touched.
 */
#include "desktop/shell/screen_search.h"

#include "runtime/display/rich_text_view.h"
#include "runtime/display/text_field.h"

namespace desk {
namespace {

// A paragraph's text as read, its spans one after another (pictures hold no text).
bool paragraphHolds(const rt::display::RichParagraph& paragraph, std::string_view text) {
  // Joined before searching, so "Hello" is found in the spans "Hel" and "lo"; a text running over
  // two paragraphs is not found.
  std::string read;
  for (const auto& item : paragraph.items)
    if (const auto* span = std::get_if<rt::display::RichSpan>(&item)) read += span->text;
  return read.find(text) != std::string::npos;
}

}  // namespace

bool showsText(const rt::display::Element& e, std::string_view text) {
  // A hidden element ends the search of its whole branch, so children of a transparent parent do
  // not count even if they are visible themselves.
  if (!e.present() || !e.visible() || e.alpha() <= 0) return false;
  if (e.kind() == rt::display::ElementKind::Text &&
      static_cast<const rt::display::TextField&>(e).text().find(text) != std::string::npos)
    return true;
  if (e.kind() == rt::display::ElementKind::RichText)
    for (const auto& paragraph : static_cast<const rt::display::RichTextView&>(e).paragraphs())
      if (paragraphHolds(paragraph, text)) return true;
  for (const auto& item : e.art())
    if (const auto* label = std::get_if<rt::display::LabelArt>(&item); label && label->text.find(text) != std::string::npos)
      return true;
  for (const auto& c : e.children())
    if (showsText(*c, text)) return true;
  return false;
}

std::optional<rt::display::Point> shownCentre(const rt::display::Element& e) {
  if (!e.shown()) return std::nullopt;
  const auto r = e.stageTransform().mapRect(e.localBounds());
  // An element without area has no place to touch.
  if (r.isEmpty()) return std::nullopt;
  // A box at x 10 with width 40 has its centre at x 30.
  return rt::display::Point{r.x + r.width / 2, r.y + r.height / 2};
}

}  // namespace desk
