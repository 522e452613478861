/*
 * Keeps the text in three forms that must agree: chars_ for indexing by character, text_ as UTF-8,
 * and runs_ with format and link for each stretch. Caret, anchor and selection count characters,
 * not bytes. Typing and deleting go through replaceSelection, which rebuilds all three with
 * setChars, while an unfinished composition stays apart and is only mixed in by displayText.
 * Changes end in touch, which raises the revision and reports the change.
 */
#include "runtime/display/text_field.h"

#include <algorithm>

#include "runtime/display/html_text.h"
#include "runtime/display/stage.h"
#include "runtime/text/utf8.h"

namespace rt::display {

TextField::TextField(std::string name, double width, double height)
    : Element(ElementKind::Text, std::move(name)), boxWidth_(width), boxHeight_(height) {}

std::shared_ptr<TextField> TextField::create(std::string name, double width, double height) {
  return std::shared_ptr<TextField>(new TextField(std::move(name), width, height));
}

void TextField::touch() {
  ++revision_;
  changed();
}

void TextField::setWidth(double w) {
  if (w < 0 || w == boxWidth_) return;
  boxWidth_ = w;
  touch();
}

void TextField::setHeight(double h) {
  if (h < 0 || h == boxHeight_) return;
  boxHeight_ = h;
  touch();
}

void TextField::setDefaultFormat(const TextFormat& format) {
  format_ = format;
  // Runs parsed from HTML carry formats of their own, so only plain text takes on the new default.
  if (html_.empty())
    for (auto& r : runs_) r.format = format;
  touch();
}

void TextField::setMultiline(bool on) {
  multiline_ = on;
  touch();
}
void TextField::setWordWrap(bool on) {
  wordWrap_ = on;
  touch();
}
void TextField::setBackground(std::optional<Color> color) {
  background_ = color;
  touch();
}
void TextField::setBorder(std::optional<Color> color) {
  border_ = color;
  touch();
}
void TextField::setInput(bool on) {
  input_ = on;
  // Giving up the focus also closes an open on-screen keyboard.
  if (!on && focused()) stage()->setFocus(nullptr);
  touch();
}

bool TextField::focused() const {
  Stage* s = stage();
  return s && s->focus() == this;
}

void TextField::setChars(std::u32string chars) {
  chars_ = std::move(chars);
  text_ = rt::text::encodeUtf8(chars_);
  runs_.clear();
  if (!text_.empty()) runs_.push_back({text_, format_, {}});
}

void TextField::setText(std::string_view text) {
  html_.clear();
  composition_.clear();
  compositionUtf8_.clear();
  scrollH_ = 0;
  setChars(rt::text::decodeUtf8(text));
  caret_ = anchor_ = chars_.size();
  touch();
}

void TextField::setHtmlText(std::string_view html) {
  html_ = std::string(html);
  composition_.clear();
  compositionUtf8_.clear();
  scrollH_ = 0;
  runs_ = parseHtmlSubset(html, format_);
  text_.clear();
  for (const auto& r : runs_) text_ += r.text;
  chars_ = rt::text::decodeUtf8(text_);
  caret_ = anchor_ = chars_.size();
  touch();
}

// Walks the runs by character count. With runs "See " and "docs", index 5 falls in the second,
// which spans 4 to 7. An index past the end gives an empty string.
std::string TextField::linkAt(std::size_t index) const {
  std::size_t start = 0;
  for (const auto& r : runs_) {
    const std::size_t n = rt::text::decodeUtf8(r.text).size();
    if (index < start + n) return r.href;
    start += n;
  }
  return {};
}

// The end may lie before the beginning, as in a drag to the left: the anchor stays where the press
// was and the caret follows.
void TextField::setSelection(std::size_t begin, std::size_t end) {
  anchor_ = std::min(begin, chars_.size());
  caret_ = std::min(end, chars_.size());
  caretPhase_ = true;
  touch();
}

void TextField::moveCaret(std::size_t to, bool extend) {
  caret_ = std::min(to, chars_.size());
  if (!extend) anchor_ = caret_;
  caretPhase_ = true;
  touch();
}

// Returns whether the text was edited, which callers use to decide on a Change event. Control
// characters other than tab are dropped, and a newline is kept only in a multiline field.
bool TextField::replaceSelection(std::string_view typed) {
  std::u32string add;
  for (char32_t c : rt::text::decodeUtf8(typed)) {
    if (c == U'\r') continue;
    if (c == U'\n' && !multiline_) continue;
    if (c < 0x20 && c != U'\n' && c != U'\t') continue;
    add.push_back(c);
  }
  const std::size_t begin = selectionBegin(), end = selectionEnd();
  if (maxChars_ > 0) {
    // Selected characters make room for new ones. With a limit of 5 and 2 of 5 characters
    // selected, 3 are kept and typing "abc" inserts "ab". A limit of 0 means none.
    const std::size_t kept = chars_.size() - (end - begin);
    const std::size_t room = maxChars_ > kept ? maxChars_ - kept : 0;
    if (add.size() > room) add.resize(room);
  }
  if (add.empty() && begin == end) return false;
  std::u32string next = chars_.substr(0, begin) + add + chars_.substr(end);
  // An edit turns HTML content into plain text: setChars leaves one run in the default format,
  // without links.
  html_.clear();
  setChars(std::move(next));
  caret_ = anchor_ = begin + add.size();
  caretPhase_ = true;
  touch();
  return true;
}

// The result says whether the key was handled, not whether the text changed: Backspace at the very
// start returns true.
bool TextField::applyEditKey(Key key, bool shift) {
  if (!input_) return false;
  const std::size_t begin = selectionBegin(), end = selectionEnd();
  const bool selection = begin != end;
  // Lines end at newline characters here; a wrapped line counts as part of its whole paragraph.
  auto lineStart = [&](std::size_t i) {
    while (i > 0 && chars_[i - 1] != U'\n') --i;
    return i;
  };
  auto lineEnd = [&](std::size_t i) {
    while (i < chars_.size() && chars_[i] != U'\n') ++i;
    return i;
  };
  switch (key) {
    case Key::Backspace:
      if (!selection && caret_ == 0) return true;
      // Selects the character before the caret so that replaceSelection deletes it: in "abc" with
      // the caret at 3, the anchor goes to 2 and "c" is removed.
      if (!selection) anchor_ = caret_ - 1;
      replaceSelection({});
      return true;
    case Key::Delete:
      if (!selection && caret_ == chars_.size()) return true;
      if (!selection) anchor_ = caret_ + 1;
      replaceSelection({});
      return true;
    case Key::Left:
      // Without shift, a selection collapses to its near edge instead of moving one further.
      moveCaret(selection && !shift ? begin : (caret_ > 0 ? caret_ - 1 : 0), shift);
      return true;
    case Key::Right:
      moveCaret(selection && !shift ? end : caret_ + 1, shift);
      return true;
    case Key::Home:
      moveCaret(lineStart(caret_), shift);
      return true;
    case Key::End:
      moveCaret(lineEnd(caret_), shift);
      return true;
    case Key::SelectAll:
      setSelection(0, chars_.size());
      return true;
    case Key::Enter:
      return multiline_ && replaceSelection("\n");
    default:
      return false;
  }
}

bool TextField::setComposition(std::string_view text, std::size_t cursor) {
  std::u32string next = rt::text::decodeUtf8(text);
  std::erase_if(next, [](char32_t c) { return c < 0x20; });
  // Starting to compose over a selection deletes it, as typing would. That deletion is the only
  // text change here, so it alone makes the result true.
  const bool changed = !next.empty() && selectionBegin() != selectionEnd() && replaceSelection({});
  if (next == composition_ && cursor == compositionCursor_) return changed;
  composition_ = std::move(next);
  compositionUtf8_ = rt::text::encodeUtf8(composition_);
  compositionCursor_ = std::min(cursor, composition_.size());
  caretPhase_ = true;
  touch();
  return changed;
}

std::string TextField::displayText() const {
  if (composition_.empty()) return text_;
  // The composition appears at the caret, while chars_ stays untouched until the text is
  // committed.
  return rt::text::encodeUtf8(chars_.substr(0, caret_) + composition_ + chars_.substr(caret_));
}

void TextField::setScrollH(double x) {
  // The stage sets this after each edit, so an unchanged value must not raise the revision again.
  if (x == scrollH_) return;
  scrollH_ = x;
  touch();
}

Rect TextField::contentBounds() const { return {0, 0, boxWidth_, boxHeight_}; }
bool TextField::contentContains(Point local) const { return contentBounds().contains(local); }

}  // namespace rt::display
