#pragma once
// Widgets laid over the phone screen (dialogs, toasts) are marked, so that a screenshot of
// the screen shows them as a person sees them.

class QPainter;
class QWidget;

namespace desk {

void markAsScreenOverlay(QWidget& widget);
// Draws the visible marked children of `screen` (in widget pixels) onto `painter`, whose
// pixels are `zoom` times smaller, in the order they are stacked.
void drawScreenOverlays(QWidget& screen, QPainter& painter, double zoom);

}  // namespace desk
