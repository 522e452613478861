/*
 * Turns rich-text paragraphs into QTextDocuments and answers height, link and drawing requests
 * from the same kept document. measure(), linkAt() and draw() all go through entry(), which finds
 * or builds the document and marks it most recently used. build() lays pictures out as blank areas
 * of their declared size; real pixels go in only when draw() calls updatePictures() just before
 * painting. A reference from entry() may not outlast a later call that adds a paragraph, since
 * that can evict it.
 */
#include "desktop/render/rich_text_layouts.h"

#include <QAbstractTextDocumentLayout>
#include <QTextCursor>
#include <QTextImageFormat>
#include <QUrl>

#include "desktop/render/qt_conversions.h"
#include "desktop/render/text_layouts.h"

namespace desk {
namespace {

using rt::display::RichPicture;
using rt::display::RichSpan;

// Picture keys as resource names of the document: a scheme of our own, so the document
// never reads a file or the network for one.
QUrl pictureUrl(const std::string& key) {
  // Percent-encoding keeps characters that mean something in a URL inside the name: the key a#b
  // becomes picture:a%23b.
  return QUrl(QStringLiteral("picture:") + QString::fromUtf8(QByteArray::fromStdString(key).toPercentEncoding()));
}

// Empty pixels for a picture not held (yet): the area stays blank instead of a placeholder.
const QImage& blank() {
  static const QImage image = [] {
    QImage i(1, 1, QImage::Format_ARGB32_Premultiplied);
    i.fill(Qt::transparent);
    return i;
  }();
  return image;
}

// The QImage views the pixels without copying them, so `image` has to outlive it and its copies;
// Entry::pictures holds the shared pointer for that.
QImage wrap(const rt::display::Image& image) {
  return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                image.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_ARGB32_Premultiplied);
}

// Width 320 gives "320.000000|" and then the identity. The width comes first because it cannot
// contain '|', so an identity that does causes no mix-up.
std::string keyOf(const std::string& identity, double width) { return std::to_string(width) + '|' + identity; }

std::unique_ptr<QTextDocument> build(const rt::display::RichParagraph& paragraph, double width) {
  auto doc = std::make_unique<QTextDocument>();
  doc->setUndoRedoEnabled(false);
  // Qt's default margin would add to the measured height and shift the text.
  doc->setDocumentMargin(0);
  doc->setDefaultFont(TextLayouts::font(40, false, false));
  QTextOption option;
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  doc->setDefaultTextOption(option);
  QTextCursor cursor(doc.get());
  for (const auto& item : paragraph.items) {
    if (const auto* s = std::get_if<RichSpan>(&item)) {
      QTextCharFormat f;
      f.setFont(TextLayouts::font(s->size, s->bold, false));
      f.setForeground(toQColor(s->color));
      if (s->underline) f.setFontUnderline(true);
      if (!s->link.empty()) {
        f.setAnchor(true);
        f.setAnchorHref(QString::fromStdString(s->link));
      }
      QString text = QString::fromUtf8(s->text.data(), static_cast<qsizetype>(s->text.size()));
      text.replace(u'\n', QChar::LineSeparator);  // breaks inside the paragraph
      cursor.insertText(text, f);
    } else {
      const auto& pic = std::get<RichPicture>(item);
      QTextImageFormat f;
      f.setName(pictureUrl(pic.key).toString());
      f.setWidth(pic.width);
      f.setHeight(pic.height);
      // The size comes from the paragraph, not the pixels, so a picture arriving later changes no
      // line break or height.
      doc->addResource(QTextDocument::ImageResource, pictureUrl(pic.key), blank());
      cursor.insertImage(f);
    }
  }
  doc->setTextWidth(width);
  return doc;
}

}  // namespace

RichTextLayouts::Entry& RichTextLayouts::entry(const rt::display::RichParagraph& paragraph, const std::string& identity,
                                               double width) {
  const std::string key = keyOf(identity, width);
  if (auto it = entries_.find(key); it != entries_.end()) {
    // splice moves the list node without invalidating the iterator kept in the entry.
    ages_.splice(ages_.begin(), ages_, it->second.age);
    return it->second;
  }
  // Makes room before inserting: at 160 entries the oldest goes and the new one brings the count
  // back to 160. The map entry is erased first because its key is read from the list's last node.
  while (entries_.size() >= kMaxKept) {
    entries_.erase(ages_.back());
    ages_.pop_back();
  }
  ages_.push_front(key);
  auto& e = entries_[key];
  e.document = build(paragraph, width);
  e.age = ages_.begin();
  return e;
}

double RichTextLayouts::measure(const rt::display::RichParagraph& paragraph, const std::string& identity, double width) {
  return entry(paragraph, identity, width).document->size().height();
}

// `local` is relative to the paragraph's top left corner; where there is no link the result is
// empty.
std::string RichTextLayouts::linkAt(const rt::display::RichParagraph& paragraph, const std::string& identity,
                                    double width, rt::display::Point local) {
  const QString href = entry(paragraph, identity, width).document->documentLayout()->anchorAt({local.x, local.y});
  return href.toStdString();
}

void RichTextLayouts::updatePictures(Entry& e, const rt::display::RichParagraph& paragraph,
                                     const rt::display::RichTextView& view) {
  for (const auto& item : paragraph.items) {
    const auto* pic = std::get_if<RichPicture>(&item);
    if (!pic) continue;
    const auto* held = view.picture(pic->key);
    std::shared_ptr<const rt::display::Image> now = held ? *held : nullptr;
    auto& had = e.pictures[pic->key];
    // Compares pointers, not pixels, so changed pixels show only when they come as a new image
    // object. A picture never held stays null here and keeps the blank from build().
    if (had == now) continue;
    had = now;
    e.document->addResource(QTextDocument::ImageResource, pictureUrl(pic->key),
                            now && !now->isNull() ? wrap(*now) : blank());
  }
}

void RichTextLayouts::draw(QPainter& p, const rt::display::RichTextView& view, const rt::display::Rect& visible) {
  const auto& paragraphs = view.paragraphs();
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const double top = view.paragraphTop(i), height = view.paragraphHeight(i);
    // Skipped paragraphs are not even laid out. Touching edges do not count: with `visible`
    // starting at 100, a paragraph at 60 of height 40 is skipped.
    if (top + height <= visible.y || top >= visible.y + visible.height) continue;
    auto& e = entry(paragraphs[i], view.identity(i), view.textWidth());
    updatePictures(e, paragraphs[i], view);
    p.save();
    p.translate(0, top);
    QAbstractTextDocumentLayout::PaintContext context;
    // The painter now starts at the paragraph's top, so the clip moves too: visible.y 100 and top
    // 80 give 20.
    context.clip = QRectF(visible.x, visible.y - top, visible.width, visible.height);
    e.document->documentLayout()->draw(&p, context);
    p.restore();
  }
}

}  // namespace desk
