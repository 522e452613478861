#pragma once
// Small drawn things kept as pixels: a button's art or a line of text that is drawn a
// second time unchanged is rasterised once and from then on copied, as long as it is not
// scaled or rotated anew. Moving it by whole pixels keeps the pixels too. Art that many
// elements show alike (a row of the same button) is kept once for all of them.

#include <QImage>
#include <QPainter>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/display/element.h"

namespace desk {

class RasterCache {
 public:
  // Larger content is drawn directly: copying big images saves little and costs memory.
  static constexpr int kMaxPixels = 320 * 320;
  static constexpr std::uint64_t kKeepFrames = 600;

  // Draws what `paint` draws (in the element's coordinates, within `bounds`) under the
  // transform `t` from kept pixels. Returns false, drawing nothing, when the content is
  // new in this form or does not suit a copy (rotated, too large); the caller then draws.
  bool draw(QPainter& p, const rt::display::Element& owner, std::uint64_t revision, const rt::display::Transform& t,
            const rt::display::Rect& bounds, const std::function<void(QPainter&)>& paint);
  // The same for content that other elements may show alike: kept by the key `content`
  // gives, which is asked for only when the owner's revision is new here.
  bool drawShared(QPainter& p, const rt::display::Element& owner, std::uint64_t revision,
                  const std::function<std::string()>& content, const rt::display::Transform& t,
                  const rt::display::Rect& bounds, const std::function<void(QPainter&)>& paint);
  void endFrame();
  std::size_t size() const { return entries_.size() + shared_.size(); }

 private:
  struct Pixels {
    bool seen = false;
    double a = 0, d = 0, fracX = 0, fracY = 0;  // scale and sub-pixel offset it was drawn at
    double left = 0, top = 0;                   // bounds' corner it was drawn from
    QPoint offset;                              // device pixel of the image's corner, at the drawing
    QPointF drawnAt;                            // device position of the element origin at the drawing
    QImage image;
    std::uint64_t lastUse = 0;
  };
  struct Entry {
    std::weak_ptr<const rt::display::Element> owner;
    std::uint64_t revision = 0;
    Pixels pixels;
  };
  struct ContentName {
    std::weak_ptr<const rt::display::Element> owner;
    std::uint64_t revision = 0;
    std::string key;
    std::uint64_t lastUse = 0;
  };

  bool drawFrom(Pixels& kept, QPainter& p, const rt::display::Transform& t, const rt::display::Rect& bounds,
                const std::function<void(QPainter&)>& paint);

  std::unordered_map<const void*, Entry> entries_;
  std::unordered_map<const void*, ContentName> names_;
  std::unordered_map<std::string, Pixels> shared_;
  std::uint64_t frame_ = 0;
};

}  // namespace desk
