/*
 * Paints the placeholder panel at the viewport's size, kept to at least one pixel each way because
 * Qt cannot paint on an empty image; the label's font grows with the width.
 */
#include "desktop/shell/web_view_layer.h"

#include <QPainter>

#include "desktop/render/text_layouts.h"

namespace desk {

QImage PlaceholderWebView::snapshot() const {
  QImage image(viewport().size().expandedTo({1, 1}), QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xE6, 0xE9, 0xEE));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0x9A, 0xA1, 0xAD), 4, Qt::DashLine));
  p.drawRect(image.rect().adjusted(2, 2, -3, -3));
  p.setFont(TextLayouts::font(std::max(16, viewport().width() / 24), true, false));
  p.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("web view"));
  return image;
}

}  // namespace desk
