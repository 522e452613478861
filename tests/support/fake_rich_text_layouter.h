#pragma once
// A rich-text layouter for unit tests: every line is 1.25 times the largest text size in
// it, "\n" starts a line, a picture takes its own height; no wrapping. linkAt gives the
// first link of the paragraph anywhere in it. It counts its measurements.

#include <algorithm>
#include <variant>

#include "runtime/display/rich_text_layouter.h"

namespace testing_support {

class FakeRichTextLayouter final : public rt::display::RichTextLayouter {
 public:
  double measure(const rt::display::RichParagraph& p, const std::string&, double) override {
    ++measured;
    double height = 0, line = 0;
    for (const auto& item : p.items) {
      if (const auto* s = std::get_if<rt::display::RichSpan>(&item)) {
        for (char c : s->text) {
          line = std::max(line, s->size * 1.25);
          if (c == '\n') {
            height += line;
            line = 0;
          }
        }
        line = std::max(line, s->size * 1.25);
      } else {
        height += std::max(line, std::get<rt::display::RichPicture>(item).height);
        line = 0;
      }
    }
    return height + line;
  }
  std::string linkAt(const rt::display::RichParagraph& p, const std::string&, double, rt::display::Point) override {
    for (const auto& item : p.items)
      if (const auto* s = std::get_if<rt::display::RichSpan>(&item); s && !s->link.empty()) return s->link;
    return {};
  }
  int measured = 0;
};

}  // namespace testing_support
