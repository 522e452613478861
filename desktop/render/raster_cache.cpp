/*
 * Draws content from a kept image when it can and otherwise returns false, leaving the painting to
 * the caller. draw() keeps one image per element and drawShared() one per content key; both end in
 * drawFrom(), which rasterises only when the same form comes twice in a row. endFrame() advances
 * the counter that dates the entries and clears out old ones.
 */
#include "desktop/render/raster_cache.h"

#include <cmath>

#include "desktop/render/qt_conversions.h"

namespace desk {

bool RasterCache::draw(QPainter& p, const rt::display::Element& owner, std::uint64_t revision,
                       const rt::display::Transform& t, const rt::display::Rect& bounds,
                       const std::function<void(QPainter&)>& paint) {
  auto& e = entries_[&owner];
  // The map key is a bare address, which a new element may inherit from a destroyed one; the weak
  // owner tells them apart.
  if (e.revision != revision || e.owner.lock().get() != &owner) {
    e.owner = owner.weak_from_this();
    e.revision = revision;
    e.pixels = Pixels{};
  }
  return drawFrom(e.pixels, p, t, bounds, paint);
}

bool RasterCache::drawShared(QPainter& p, const rt::display::Element& owner, std::uint64_t revision,
                             const std::function<std::string()>& content, const rt::display::Transform& t,
                             const rt::display::Rect& bounds, const std::function<void(QPainter&)>& paint) {
  auto& name = names_[&owner];
  name.lastUse = frame_;
  if (name.key.empty() || name.revision != revision || name.owner.lock().get() != &owner) {
    name.owner = owner.weak_from_this();
    name.revision = revision;
    name.key = content();
  }
  return drawFrom(shared_[name.key], p, t, bounds, paint);
}

bool RasterCache::drawFrom(Pixels& e, QPainter& p, const rt::display::Transform& t, const rt::display::Rect& bounds,
                           const std::function<void(QPainter&)>& paint) {
  if (!t.isAxisAligned() || bounds.isEmpty()) return false;
  const auto device = t.mapRect(bounds);
  // The limit is 102400 device pixels: 400x200 may be kept, 400x300 is not.
  if (device.width * device.height > kMaxPixels) return false;
  // Anti-aliasing depends on the sub-pixel position: a move from 10.25 to 13.25 can reuse the
  // image, a move to 13.5 cannot.
  const double fracX = t.tx - std::floor(t.tx), fracY = t.ty - std::floor(t.ty);
  e.lastUse = frame_;
  const bool same = e.seen && e.a == t.a && e.d == t.d && e.fracX == fracX && e.fracY == fracY && e.left == bounds.x &&
                    e.top == bounds.y;
  if (!same) {
    // Seen for the first time in this form: drawn directly; kept only if it comes again unchanged.
    e.seen = true;
    e.a = t.a, e.d = t.d, e.fracX = fracX, e.fracY = fracY, e.left = bounds.x, e.top = bounds.y;
    e.image = QImage();
    return false;
  }
  if (e.image.isNull()) {
    // One pixel of margin for anti-aliased edges.
    e.offset = QPoint(static_cast<int>(std::floor(device.x)) - 1, static_cast<int>(std::floor(device.y)) - 1);
    // For a box from 10.25 to 20.5 the offset is 9 and the size 13, covering pixels 9 to 21.
    const QSize size(static_cast<int>(std::ceil(device.right())) + 1 - e.offset.x(),
                     static_cast<int>(std::ceil(device.bottom())) + 1 - e.offset.y());
    e.drawnAt = QPointF(t.tx, t.ty);
    e.image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    e.image.fill(Qt::transparent);
    QPainter ip(&e.image);
    ip.setRenderHints(p.renderHints());
    // Same placement as on the target, then shifted so that `offset` lands on the image's corner.
    // Opacity is not carried over; it applies when `p` copies the image, so a fade keeps the
    // pixels.
    ip.setTransform(toQTransform(t) * QTransform::fromTranslate(-e.offset.x(), -e.offset.y()));
    paint(ip);
  }
  // Same scale and sub-pixel phase: the image moves by whole pixels only.
  const QPoint shift(static_cast<int>(std::lround(t.tx - e.drawnAt.x())), static_cast<int>(std::lround(t.ty - e.drawnAt.y())));
  // The image is already in device pixels, so it must be copied without the element's transform.
  const QTransform kept = p.transform();
  p.resetTransform();
  p.drawImage(e.offset + shift, e.image);
  p.setTransform(kept);
  return true;
}

void RasterCache::endFrame() {
  // Sweeps on every 64th frame only, so an unused entry goes at the first sweep after more than
  // 600 frames. Shared pixels have no owner and go by age alone.
  if (++frame_ % 64 != 0) return;
  auto stale = [&](std::uint64_t lastUse) { return frame_ - lastUse > kKeepFrames; };
  std::erase_if(entries_, [&](const auto& kv) { return stale(kv.second.pixels.lastUse) || kv.second.owner.expired(); });
  std::erase_if(names_, [&](const auto& kv) { return stale(kv.second.lastUse) || kv.second.owner.expired(); });
  std::erase_if(shared_, [&](const auto& kv) { return stale(kv.second.lastUse); });
}

}  // namespace desk
