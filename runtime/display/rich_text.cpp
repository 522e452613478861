#include "runtime/display/rich_text.h"

namespace rt::display {
namespace {

// Each field with its length first, so no text can pass for a field boundary.
void field(std::string& out, std::string_view s) {
  out += std::to_string(s.size());
  out += ':';
  out += s;
}

void number(std::string& out, double v) {
  out += std::to_string(v);
  out += ';';
}

}  // namespace

std::string identityOf(const RichParagraph& paragraph) {
  std::string out;
  for (const auto& item : paragraph.items) {
    if (const auto* s = std::get_if<RichSpan>(&item)) {
      out += 's';
      field(out, s->text);
      number(out, s->size);
      out += std::to_string(s->color.argb);
      out += s->bold ? 'b' : '-';
      out += s->underline ? 'u' : '-';
      field(out, s->link);
    } else {
      const auto& p = std::get<RichPicture>(item);
      out += 'p';
      field(out, p.key);
      number(out, p.width);
      number(out, p.height);
    }
  }
  return out;
}

}  // namespace rt::display
