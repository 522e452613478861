#pragma once
// A text field: plain or HTML (safe subset) text in a box, single or multi-line; an
// input field also takes the keyboard focus, with a caret and a selection. Indices of
// the caret and the selection count characters (code points).

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/display/element.h"
#include "runtime/display/text_format.h"

namespace rt::display {

class TextField : public Element {
 public:
  // Space between the box and the text, as text fields of the platform keep it.
  static constexpr double kGutter = 2;
  // Width of the caret as drawn; a scrolled line keeps room for it.
  static constexpr double kCaretWidth = 3;

  static std::shared_ptr<TextField> create(std::string name, double width = 100, double height = 40);

  // ---- Box and look
  double boxWidth() const { return boxWidth_; }
  double boxHeight() const { return boxHeight_; }
  void setWidth(double w) override;
  void setHeight(double h) override;
  const TextFormat& defaultFormat() const { return format_; }
  // The look of plain text, and of HTML text outside its tags; restyles plain text.
  void setDefaultFormat(const TextFormat& format);
  bool multiline() const { return multiline_; }
  void setMultiline(bool on);
  bool wordWrap() const { return wordWrap_; }
  void setWordWrap(bool on);
  const std::optional<Color>& background() const { return background_; }
  void setBackground(std::optional<Color> color);
  const std::optional<Color>& border() const { return border_; }
  void setBorder(std::optional<Color> color);

  // ---- Input
  bool input() const { return input_; }
  void setInput(bool on);
  // The on-screen keyboard opens on a tap into the field.
  bool needsSoftKeyboard() const { return needsSoftKeyboard_; }
  void setNeedsSoftKeyboard(bool on) { needsSoftKeyboard_ = on; }
  std::size_t maxChars() const { return maxChars_; }  // 0: no limit
  void setMaxChars(std::size_t n) { maxChars_ = n; }
  bool focused() const;
  // Whether the caret is drawn now: focused input field, in the visible blink phase.
  bool caretShown() const { return focused() && caretPhase_; }

  // ---- Content
  // Plain text: HTML tags removed, line breaks as "\n".
  const std::string& text() const { return text_; }
  void setText(std::string_view text);
  // The last HTML text given (empty after plain text was set or typed).
  const std::string& htmlText() const { return html_; }
  void setHtmlText(std::string_view html);
  const TextRuns& runs() const { return runs_; }
  std::size_t length() const { return chars_.size(); }
  // A link's address at a character, or empty.
  std::string linkAt(std::size_t index) const;
  // Increments with every change of text or look, so a renderer can keep its layout.
  std::uint64_t revision() const { return revision_; }

  // ---- Composition: text an input method is still composing. It shows at the caret
  // (underlined, with its own cursor) but is not part of text() until committed.
  const std::string& composition() const { return compositionUtf8_; }
  bool composing() const { return !composition_.empty(); }
  // Replaces the composition; a non-empty one first removes the selection, as typing
  // would. `cursor` counts characters within it. Returns whether text() changed.
  bool setComposition(std::string_view text, std::size_t cursor);
  // What is shown: the text with the composition at the caret.
  std::string displayText() const;
  std::size_t displayLength() const { return chars_.size() + composition_.size(); }
  // The caret in the shown text: in the composition while composing.
  std::size_t displayCaretIndex() const { return caret_ + std::min(compositionCursor_, composition_.size()); }
  // Horizontal scroll of a single-line field, design units: how far the text is moved
  // left so that the caret stays in the box. The stage keeps it while the field is edited.
  double scrollH() const { return scrollH_; }
  void setScrollH(double x);

  // ---- Caret and selection
  std::size_t caretIndex() const { return caret_; }
  std::size_t selectionBegin() const { return std::min(anchor_, caret_); }
  std::size_t selectionEnd() const { return std::max(anchor_, caret_); }
  // Selects begin..end (the caret at `end`); indices beyond the text stop at its end.
  void setSelection(std::size_t begin, std::size_t end);
  // Replaces the selection as typing does: line breaks only in multi-line fields, and no
  // more than maxChars in all. Returns whether the text changed.
  bool replaceSelection(std::string_view text);
  // The default action of an editing key in an input field; returns whether it applied.
  bool applyEditKey(Key key, bool shift);

  Rect contentBounds() const override;
  bool contentContains(Point local) const override;

 private:
  friend class Stage;
  TextField(std::string name, double width, double height);

  void setChars(std::u32string chars);
  void touch();
  void moveCaret(std::size_t to, bool extend);

  double boxWidth_, boxHeight_;
  TextFormat format_;
  bool multiline_ = false, wordWrap_ = false;
  std::optional<Color> background_, border_;
  bool input_ = false, needsSoftKeyboard_ = true;
  std::size_t maxChars_ = 0;

  std::string text_;
  std::string html_;
  std::u32string chars_;
  TextRuns runs_;
  std::size_t caret_ = 0, anchor_ = 0;
  std::u32string composition_;
  std::string compositionUtf8_;
  std::size_t compositionCursor_ = 0;
  double scrollH_ = 0;
  bool caretPhase_ = true;
  std::uint64_t revision_ = 0;
};

}  // namespace rt::display
