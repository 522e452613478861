#pragma once
// Rich text as the chat log shows it: paragraphs of styled text spans and pictures. A span
// may be a link; a picture is named by a key whose pixels the view holds (rich_text_view.h)
// and has its size fixed in the model, so a picture still loading already takes its place.
// Line breaks are "\n" inside spans; a paragraph starts on a new line.

#include <string>
#include <variant>
#include <vector>

#include "runtime/display/color.h"

namespace rt::display {

struct RichSpan {
  std::string text;  // UTF-8, shown as it is: never read as markup
  Color color;
  double size = 40;  // design units
  bool bold = false;
  bool underline = false;
  std::string link;  // the address a tap opens; empty for plain text
  bool operator==(const RichSpan&) const = default;
};

struct RichPicture {
  std::string key;
  double width = 0;
  double height = 0;
  bool operator==(const RichPicture&) const = default;
};

using RichItem = std::variant<RichSpan, RichPicture>;

struct RichParagraph {
  std::vector<RichItem> items;
  bool operator==(const RichParagraph&) const = default;
};

// A text that only equal paragraphs share, for keeping laid-out paragraphs by content.
std::string identityOf(const RichParagraph& paragraph);

}  // namespace rt::display
