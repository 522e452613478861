/*
 * Copies colours, boxes and transforms member by member into the Qt types used for drawing.
 */
#pragma once
// The display runtime's values as Qt's.

#include <QColor>
#include <QRectF>
#include <QTransform>

#include "runtime/display/color.h"
#include "runtime/display/geometry.h"

namespace desk {

// fromRgba keeps the alpha, which QColor's constructor from a QRgb would ignore.
inline QColor toQColor(rt::display::Color c) { return QColor::fromRgba(c.argb); }
inline QRectF toQRectF(const rt::display::Rect& r) { return {r.x, r.y, r.width, r.height}; }
inline QTransform toQTransform(const rt::display::Transform& t) { return {t.a, t.b, t.c, t.d, t.tx, t.ty}; }

}  // namespace desk
