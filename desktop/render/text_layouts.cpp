/*
 * Lays out fields and labels with QTextLayout and converts between character indexes, UTF-16
 * positions and points. Fields are kept by address and laid out again when their revision changes;
 * labels are kept by a key made of their content. Both take their text from layoutText() and their
 * lines from layLines(). characterAt() and caretBox() fetch the layout through field() first, so
 * they work on the current text. endFrame() advances the counter that ages are measured by, so
 * without it nothing is ever dropped.
 */
#include "desktop/render/text_layouts.h"

#include <QFontMetricsF>
#include <QTextOption>
#include <cmath>

#include "desktop/render/qt_conversions.h"

namespace desk {
namespace {

using rt::display::TextAlign;
using rt::display::TextField;

Qt::Alignment toQt(TextAlign a) {
  switch (a) {
    case TextAlign::Center:
      return Qt::AlignHCenter;
    case TextAlign::Right:
      return Qt::AlignRight;
    case TextAlign::Left:
      break;
  }
  return Qt::AlignLeft;
}

// The text with line breaks as the layout's line separators, and where each character starts.
QString layoutText(const std::string& utf8, std::vector<int>& utf16Index) {
  QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  utf16Index.clear();
  // A surrogate pair counts as one character, entered at its first half: "a", an emoji and "b"
  // give 0, 1, 3, 4. Empty text gives a single 0, so callers may use size() - 1. The line
  // separator replaces one unit by one, which keeps the positions valid.
  for (int i = 0; i < text.size(); ++i) {
    if (text[i].isLowSurrogate() && i > 0 && text[i - 1].isHighSurrogate()) continue;
    utf16Index.push_back(i);
    if (text[i] == u'\n') text[i] = QChar::LineSeparator;
  }
  utf16Index.push_back(static_cast<int>(text.size()));
  return text;
}

// A run's look over the field's own: font properties only where they differ, since every
// piece of text whose format carries a font has that font looked up in the font database anew.
QTextCharFormat charFormat(const rt::display::TextFormat& f, const rt::display::TextFormat& base) {
  QTextCharFormat c;
  // Sizes are compared as font() rounds them: 23.8 and 24.2 both become 24 pixels and need no font
  // of their own.
  if (std::lround(f.size) != std::lround(base.size) || f.bold != base.bold || f.italic != base.italic)
    c.setFont(TextLayouts::font(f.size, f.bold, f.italic));
  c.setForeground(toQColor(f.color));
  if (f.underline) c.setFontUnderline(true);
  return c;
}

void layLines(TextLayouts::Field& out, double width, bool wrap, TextAlign align, const QFont& base) {
  QTextOption option(toQt(align));
  option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  out.layout.setTextOption(option);
  // Keeps the shaped text after endLayout(), which would otherwise discard it and make each draw
  // shape it again.
  out.layout.setCacheEnabled(true);
  out.layout.beginLayout();
  double y = 0;
  for (QTextLine line = out.layout.createLine(); line.isValid(); line = out.layout.createLine()) {
    // A box narrower than its two gutters would give a zero or negative width.
    line.setLineWidth(std::max(1.0, width));
    line.setPosition({0, y});
    y += line.height();
  }
  out.layout.endLayout();
  out.height = y;
  out.emptyLineHeight = QFontMetricsF(base).height();
}

}  // namespace

QFont TextLayouts::font(double size, bool bold, bool italic) {
  QFont f;
  f.setFamilies({QStringLiteral("Noto Sans CJK JP"), QStringLiteral("Noto Sans JP"), QStringLiteral("IPAGothic"),
                 QStringLiteral("sans-serif")});
  // Qt rejects pixel sizes of zero or less, hence the floor of 1.
  f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
  f.setBold(bold);
  f.setItalic(italic);
  // Text is drawn under the screen's scale: outlines without hinting keep their shape.
  f.setHintingPreference(QFont::PreferNoHinting);
  return f;
}

// The reference holds until the field's revision changes or endFrame() drops the entry.
const TextLayouts::Field& TextLayouts::field(const TextField& f) {
  auto& entry = fields_[&f];
  entry.lastUse = frame_;
  // A new field can get the address of a destroyed one, with the same revision; the weak owner
  // tells them apart. A field not held by a shared_ptr never matches and is laid out on each call.
  if (entry.layout && entry.revision == f.revision() && entry.owner.lock().get() == &f) return *entry.layout;
  entry.owner = f.weak_from_this();
  entry.revision = f.revision();
  entry.layout = std::make_unique<Field>();
  auto& out = *entry.layout;
  const auto& base = f.defaultFormat();
  const QFont baseFont = font(base.size, base.bold, base.italic);
  out.layout.setText(layoutText(f.displayText(), out.utf16Index));
  out.layout.setFont(baseFont);
  QList<QTextLayout::FormatRange> formats;
  if (f.composing()) {
    // The text an input method is composing shows underlined at the caret.
    const int from = out.utf16Index[std::min(f.caretIndex(), out.utf16Index.size() - 1)];
    // The composed length is what the shown text has beyond the field's own: caret 2, length 5 and
    // shown length 8 underline characters 2 up to 5.
    const int to = out.utf16Index[std::min(f.caretIndex() + (f.displayLength() - f.length()), out.utf16Index.size() - 1)];
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    // While composing, the whole text takes the default look instead of its runs' formats; the
    // second range adds only the underline.
    formats.append({0, static_cast<int>(out.layout.text().size()), charFormat(base, base)});
    formats.append({from, to - from, underline});
  } else {
    int start = 0;
    for (const auto& run : f.runs()) {
      // Format ranges count UTF-16 units while runs hold UTF-8, so the length is taken after
      // conversion: "é" is two bytes but one unit.
      const int length =
          static_cast<int>(QString::fromUtf8(run.text.data(), static_cast<qsizetype>(run.text.size())).size());
      formats.append({start, length, charFormat(run.format, base)});
      start += length;
    }
  }
  // Has to come before layLines(), since the fonts in the formats decide widths and line breaks.
  out.layout.setFormats(formats);
  // Alignment follows the default look, as a field's paragraph format does.
  layLines(out, f.boxWidth() - 2 * TextField::kGutter, f.multiline() && f.wordWrap(), base.align, baseFont);
  return out;
}

const TextLayouts::Field& TextLayouts::label(const rt::display::LabelArt& label) {
  // Whatever changes the layout must be in this key, because a hit is returned unchecked. The
  // separator keeps digits at the end of the text apart from the size.
  std::string key = label.text;
  key += '\x1f';
  key += std::to_string(label.size) + (label.bold ? "b" : "r") + std::to_string(static_cast<int>(label.align)) + ' ' +
         std::to_string(label.box.width);
  auto& entry = labels_[key];
  entry.lastUse = frame_;
  if (entry.layout) return *entry.layout;
  entry.layout = std::make_unique<Field>();
  auto& out = *entry.layout;
  const QFont f = font(label.size, label.bold, false);
  out.layout.setText(layoutText(label.text, out.utf16Index));
  out.layout.setFont(f);
  layLines(out, label.box.width, true, label.align, f);
  return out;
}

std::size_t TextLayouts::characterAt(const TextField& f, rt::display::Point local) {
  const Field& l = field(f);
  const double x = local.x - TextField::kGutter, y = local.y - TextField::kGutter;
  if (l.layout.lineCount() == 0) return 0;
  // The last line is the default, so a point below the text lands there; a point above it matches
  // the first line.
  QTextLine line = l.layout.lineAt(l.layout.lineCount() - 1);
  for (int i = 0; i < l.layout.lineCount(); ++i)
    if (y < l.layout.lineAt(i).y() + l.layout.lineAt(i).height()) {
      line = l.layout.lineAt(i);
      break;
    }
  const int at16 = line.xToCursor(x);
  // Turns the UTF-16 position back into a character index: 3 in {0, 1, 3, 4} is character 2. The
  // cap at length() matters while composing, when the shown text is longer than the field's own.
  const auto it = std::lower_bound(l.utf16Index.begin(), l.utf16Index.end(), at16);
  return static_cast<std::size_t>(std::min<std::ptrdiff_t>(it - l.utf16Index.begin(), static_cast<std::ptrdiff_t>(f.length())));
}

rt::display::Rect TextLayouts::caretBox(const TextField& f, std::size_t index) {
  const Field& l = field(f);
  // An index past the end places the caret after the last character.
  const int at16 = l.utf16Index[std::min(index, l.utf16Index.size() - 1)];
  double x = 0, y = 0, h = l.emptyLineHeight;
  if (l.layout.lineCount() > 0) {
    QTextLine line = l.layout.lineForTextPosition(at16);
    if (!line.isValid()) line = l.layout.lineAt(l.layout.lineCount() - 1);
    x = line.cursorToX(at16);
    y = line.y();
    h = line.height();
  }
  return {TextField::kGutter + x, TextField::kGutter + y, TextField::kCaretWidth, h};
}

void TextLayouts::endFrame() {
  ++frame_;
  if (frame_ % 64 != 0) return;
  // Sweeping every 64th frame lets an entry outlive the limit a little: last used at frame 0, it
  // goes at 640. Fields already destroyed go at the next sweep whatever their age.
  std::erase_if(fields_, [&](const auto& kv) { return frame_ - kv.second.lastUse > kKeepFrames || kv.second.owner.expired(); });
  std::erase_if(labels_, [&](const auto& kv) { return frame_ - kv.second.lastUse > kKeepFrames; });
}

}  // namespace desk
