#pragma once
// The platform's rich-text layout, as the display tree asks it: how tall a paragraph is
// at a width, and which link lies at a point. The platform's renderer draws with the same
// layouts, so what is measured is what is drawn.

#include <string>

#include "runtime/display/geometry.h"
#include "runtime/display/rich_text.h"

namespace rt::display {

class RichTextLayouter {
 public:
  virtual ~RichTextLayouter() = default;
  // `identity` is identityOf(paragraph), which the caller keeps.
  virtual double measure(const RichParagraph& paragraph, const std::string& identity, double width) = 0;
  // The link address at `local` (paragraph coordinates), or "".
  virtual std::string linkAt(const RichParagraph& paragraph, const std::string& identity, double width,
                             Point local) = 0;
};

}  // namespace rt::display
