#pragma once
// Laid-out text of text fields and labels, kept between frames: laying out text costs far
// more than drawing it, and most text does not change from one frame to the next.

#include <QFont>
#include <QString>
#include <QTextLayout>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "runtime/display/art.h"
#include "runtime/display/text_field.h"

namespace desk {

class TextLayouts {
 public:
  // Layouts unused for this many frames are dropped.
  static constexpr std::uint64_t kKeepFrames = 600;

  struct Field {
    QTextLayout layout;
    double height = 0;            // of all lines
    double emptyLineHeight = 0;   // for the caret in an empty field
    std::vector<int> utf16Index;  // character index -> index in the layout's text (one past the end too)
  };

  // A font of the app's family (CJK-capable) at `size` design units.
  static QFont font(double size, bool bold, bool italic);

  const Field& field(const rt::display::TextField& f);
  // The label's layout and its height; lines are wrapped at the box width.
  const Field& label(const rt::display::LabelArt& label);
  // The character of a field at a point of its box (for taps that place the caret).
  std::size_t characterAt(const rt::display::TextField& f, rt::display::Point local);
  // The caret's box before a character of the shown text, in the field's unscrolled coordinates.
  rt::display::Rect caretBox(const rt::display::TextField& f, std::size_t index);

  void endFrame();
  std::size_t size() const { return fields_.size() + labels_.size(); }

 private:
  struct FieldEntry {
    std::weak_ptr<const rt::display::Element> owner;
    std::uint64_t revision = 0;
    std::uint64_t lastUse = 0;
    std::unique_ptr<Field> layout;
  };
  struct LabelEntry {
    std::uint64_t lastUse = 0;
    std::unique_ptr<Field> layout;
  };

  std::unordered_map<const void*, FieldEntry> fields_;
  // By what decides the layout, so the same label on many buttons is laid out once.
  std::unordered_map<std::string, LabelEntry> labels_;
  std::uint64_t frame_ = 0;
};

}  // namespace desk
