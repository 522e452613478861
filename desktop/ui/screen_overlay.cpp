#include "desktop/ui/screen_overlay.h"

#include <QPainter>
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
    // Rendered straight onto the painter (not grabbed), so a dimming layer stays translucent.
    painter.save();
    painter.scale(1 / zoom, 1 / zoom);
    widget->render(&painter, widget->pos(), QRegion(), QWidget::DrawChildren);
    painter.restore();
  }
}

}  // namespace desk
