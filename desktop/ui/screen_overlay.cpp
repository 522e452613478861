#include "desktop/ui/screen_overlay.h"

#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace desk {
namespace {

constexpr char kOverlayProperty[] = "lumoScreenOverlay";

}  // namespace

void markAsScreenOverlay(QWidget& widget) { widget.setProperty(kOverlayProperty, true); }

void drawScreenOverlays(QWidget& screen, QPainter& painter, double zoom) {
  // children() lists them from the bottom of the stack to the top.
  for (QObject* child : screen.children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget == nullptr || !widget->isVisible() || !widget->property(kOverlayProperty).toBool()) continue;
    const QRectF target(QPointF(widget->pos()) / zoom, QSizeF(widget->size()) / zoom);
    painter.drawPixmap(target.toRect(), widget->grab());
  }
}

}  // namespace desk
