#include "desktop/render/raster_cache.h"

#include <cmath>

#include "desktop/render/qt_conversions.h"

namespace desk {

bool RasterCache::draw(QPainter& p, const rt::display::Element& owner, std::uint64_t revision,
                       const rt::display::Transform& t, const rt::display::Rect& bounds,
                       const std::function<void(QPainter&)>& paint) {
  if (!t.isAxisAligned() || bounds.isEmpty()) return false;
  const auto device = t.mapRect(bounds);
  if (device.width * device.height > kMaxPixels) return false;
  const double fracX = t.tx - std::floor(t.tx), fracY = t.ty - std::floor(t.ty);
  auto& e = entries_[&owner];
  e.lastUse = frame_;
  const bool same = e.revision == revision && e.owner.lock().get() == &owner && e.a == t.a && e.d == t.d &&
                    e.fracX == fracX && e.fracY == fracY && e.left == bounds.x && e.top == bounds.y;
  if (!same) {
    // Seen for the first time in this form: drawn directly; kept only if it comes again unchanged.
    e.owner = owner.weak_from_this();
    e.revision = revision;
    e.a = t.a, e.d = t.d, e.fracX = fracX, e.fracY = fracY, e.left = bounds.x, e.top = bounds.y;
    e.image = QImage();
    return false;
  }
  if (e.image.isNull()) {
    // One pixel of margin for anti-aliased edges.
    e.offset = QPoint(static_cast<int>(std::floor(device.x)) - 1, static_cast<int>(std::floor(device.y)) - 1);
    const QSize size(static_cast<int>(std::ceil(device.right())) + 1 - e.offset.x(),
                     static_cast<int>(std::ceil(device.bottom())) + 1 - e.offset.y());
    e.drawnAt = QPointF(t.tx, t.ty);
    e.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    QPainter ip(&e.image);
    ip.setRenderHints(p.renderHints());
    ip.setTransform(toQTransform(t) * QTransform::fromTranslate(-e.offset.x(), -e.offset.y()));
    paint(ip);
  }
  // Same scale and sub-pixel phase: the image moves by whole pixels only.
  const QPoint shift(static_cast<int>(std::lround(t.tx - e.drawnAt.x())), static_cast<int>(std::lround(t.ty - e.drawnAt.y())));
  const QTransform kept = p.transform();
  p.resetTransform();
  p.drawImage(e.offset + shift, e.image);
  p.setTransform(kept);
  return true;
}

void RasterCache::endFrame() {
  if (++frame_ % 64 != 0) return;
  std::erase_if(entries_, [&](const auto& kv) { return frame_ - kv.second.lastUse > kKeepFrames || kv.second.owner.expired(); });
}

}  // namespace desk
