/*
 * Draws the stage's element tree into a frame image that persists between calls, repainting only
 * what changed. render() collects the changed region, clips to it and lays down the background;
 * paint() then walks the tree, passing transform and opacity down and choosing a routine by
 * element kind. Clip art and unfocused text try a pixel cache first and are painted directly when
 * it declines, so their painting routines must work on any painter they are given.
 */
#include "desktop/render/renderer.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPolygonF>

#include "desktop/render/art_key.h"
#include "desktop/render/qt_conversions.h"
#include "runtime/display/bitmap.h"
#include "runtime/display/rich_text_view.h"
#include "runtime/display/video_surface.h"

namespace desk {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::TextField;

// Selected text is drawn over this colour.
const QColor kSelection(35, 169, 156, 90);

// Sets both brush and pen every time, so an item without a fill or stroke does not inherit those
// of the item before it.
void applyStyle(QPainter& p, const rt::display::ShapeStyle& s) {
  p.setBrush(s.fill ? QBrush(toQColor(*s.fill)) : QBrush(Qt::NoBrush));
  if (s.stroke) {
    QPen pen(toQColor(*s.stroke), s.strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
  } else {
    p.setPen(Qt::NoPen);
  }
}

QPolygonF polygon(const std::vector<rt::display::Point>& pts) {
  QPolygonF poly;
  poly.reserve(static_cast<qsizetype>(pts.size()));
  for (const auto& q : pts) poly.append({q.x, q.y});
  return poly;
}

// The outline of one art item in its element's coordinates.
QPainterPath outline(const rt::display::ArtItem& item) {
  QPainterPath path;
  std::visit(
      [&](const auto& a) {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, rt::display::RectArt>) {
          path.addRoundedRect(toQRectF(a.box), a.radius, a.radius);
        } else if constexpr (std::is_same_v<T, rt::display::EllipseArt>) {
          path.addEllipse(toQRectF(a.box));
        } else if constexpr (std::is_same_v<T, rt::display::PathArt>) {
          QPainterPath line;
          line.addPolygon(polygon(a.points));
          if (a.closed) {
            line.closeSubpath();
            path = line;
          } else {
            // An open line encloses nothing, so its stroke is turned into an area. The width is at
            // least 1, so a mask line of width 0 still lets something through.
            QPainterPathStroker stroker;
            stroker.setWidth(std::max(1.0, a.style.strokeWidth));
            path = stroker.createStroke(line);
          }
        } else {
          // Labels and pictures count as their whole box, not as their glyphs or opaque pixels.
          path.addRect(toQRectF(a.box));
        }
      },
      item);
  return path;
}

// Gathers the shapes of an element and its present descendants. A clip gives the outline of its
// art, other kinds their content box; `t` takes them to the coordinates the walk began with.
void addShapes(QPainterPath& out, const Element& e, const rt::display::Transform& t) {
  QPainterPath local;
  if (e.kind() == ElementKind::Clip) {
    for (const auto& item : e.art()) local.addPath(outline(item));
  } else {
    local.addRect(toQRectF(e.contentBounds()));
  }
  out.addPath(toQTransform(t).map(local));
  for (const auto& c : e.children())
    if (c->present()) addShapes(out, *c, t * c->localTransform());
}

// The QImage borrows the pixels without copying, so `image` must outlive it and must not change
// while it is in use.
QImage wrap(const rt::display::Image& image) {
  return QImage(reinterpret_cast<const uchar*>(image.pixels.data()), image.width, image.height,
                image.width * static_cast<int>(sizeof(std::uint32_t)), QImage::Format_ARGB32_Premultiplied);
}

}  // namespace

QPainterPath shapeOf(const Element& e) {
  QPainterPath path;
  // Under the default odd-even rule, an area covered by two shapes would drop out of the mask.
  path.setFillRule(Qt::WindingFill);
  addShapes(path, e, e.stageTransform());
  return path;
}

Renderer::Renderer(std::string designFolder) : pictures_(std::move(designFolder)) {}

rt::display::DirtyRegion Renderer::render(rt::display::Stage& stage) {
  if (frame_.width() != stage.width() || frame_.height() != stage.height()) {
    // The size is at least 1x1 because QPainter cannot paint on a null image. The new image's
    // pixels are uninitialised, so the whole stage has to be invalidated with it.
    frame_ = QImage(std::max(1, stage.width()), std::max(1, stage.height()), QImage::Format_ARGB32_Premultiplied);
    stage.invalidateAll();
  }
  // Cleared before the early returns, so a call that draws nothing leaves no frames from the call
  // before.
  drawnVideo_.clear();
  if (!stage.hasChanges()) return {};
  const auto region = stage.collectChanges();
  if (region.isEmpty()) return region;
  QPainter p(&frame_);
  p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
  // QRegion merges overlapping rectangles, so the fill below covers each pixel once. The casts cut
  // off fractions, so the rectangles need to lie on whole pixels.
  QRegion clip;
  for (const auto& r : region.rects())
    clip += QRect(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width), static_cast<int>(r.height));
  p.setClipRegion(clip);
  // The old pixels must be covered first; translucent elements would otherwise build up over their
  // own earlier drawing.
  for (const auto& r : clip) p.fillRect(r, toQColor(stage.background()));
  paint(p, stage.root(), rt::display::Transform{}, 1.0, region);
  p.end();
  // Reached only when something was drawn, so cache ages count drawn frames, not time: an idle
  // stage does not age its entries.
  layouts_.endFrame();
  artPixels_.endFrame();
  textPixels_.endFrame();
  return region;
}

void Renderer::paint(QPainter& p, const Element& e, const rt::display::Transform& parent, double opacity,
                     const rt::display::DirtyRegion& region) {
  // Skipping an element skips its children too, so drawnBounds() has to take them in.
  if (!e.drawable() || !region.intersects(e.drawnBounds())) return;
  // The parent stands on the left here, the reverse of QTransform products, where the left factor
  // is applied first.
  const auto t = parent * e.localTransform();
  // Opacities multiply down the tree: a child at 0.5 in a parent at 0.5 is drawn at 0.25. They
  // apply to each drawing call, not to the group as a whole, so overlapping children show through
  // one another.
  const double alpha = opacity * e.alpha();
  const Element* mask = e.mask();
  if (mask) {
    p.save();
    // shapeOf() gives stage coordinates, so the transform is reset before the clip is set.
    // Intersecting keeps the changed region and any outer mask in force.
    p.resetTransform();
    p.setClipPath(shapeOf(*mask), Qt::IntersectClip);
  }
  // Replaces the painter's transform instead of adding to it, which is why unmasked elements need
  // no save and restore.
  p.setTransform(toQTransform(t));
  p.setOpacity(alpha);
  switch (e.kind()) {
    case ElementKind::Clip:
      paintClip(p, e, t);
      break;
    case ElementKind::Text:
      paintText(p, static_cast<const TextField&>(e), t);
      break;
    case ElementKind::Bitmap:
      paintBitmap(p, e);
      break;
    case ElementKind::Video:
      paintVideo(p, e);
      break;
    case ElementKind::RichText:
      paintRichText(p, static_cast<const rt::display::RichTextView&>(e), t, region);
      break;
  }
  // Children come after their parent's own content and so lie over it, later ones on top. The mask
  // is restored only afterwards, so it clips them as well.
  for (const auto& c : e.children())
    if (c->present()) paint(p, *c, t, alpha, region);
  if (mask) p.restore();
}

void Renderer::paintClip(QPainter& p, const Element& e, const rt::display::Transform& t) {
  const auto& art = e.art();
  if (art.empty()) return;
  // Revision of the timeline and the frame shown: either changes what the art is.
  const std::uint64_t revision = e.framesRevision() * 4096 + static_cast<std::uint64_t>(e.currentFrame());
  // The revision packs two numbers into one: timeline revision 3 at frame 5 gives 12293. They stay
  // distinct while frame numbers are below 4096. The key is built only when this number is new for
  // the element, not on each draw.
  if (artPixels_.drawShared(
          p, e, revision, [&] { return artKey(art); }, t, rt::display::artBounds(art),
          [&](QPainter& into) { paintArt(into, art); }))
    return;
  paintArt(p, art);
}

// Draws in the element's coordinates, with the transform already set by the caller: `p` is either
// the frame's painter or that of a cache image. Later items cover earlier ones.
void Renderer::paintArt(QPainter& p, const rt::display::Art& art) {
  for (const auto& item : art) {
    std::visit(
        [&](const auto& a) {
          using T = std::decay_t<decltype(a)>;
          if constexpr (std::is_same_v<T, rt::display::RectArt>) {
            if (a.radius <= 0 && a.style.fill && !a.style.stroke) {
              // Plain boxes (backgrounds, bars) take the painter's fast fill.
              p.fillRect(toQRectF(a.box), toQColor(*a.style.fill));
              // Leaves only the visitor for this item; the loop goes on with the next.
              return;
            }
            applyStyle(p, a.style);
            if (a.radius > 0)
              p.drawRoundedRect(toQRectF(a.box), a.radius, a.radius);
            else
              p.drawRect(toQRectF(a.box));
          } else if constexpr (std::is_same_v<T, rt::display::EllipseArt>) {
            applyStyle(p, a.style);
            p.drawEllipse(toQRectF(a.box));
          } else if constexpr (std::is_same_v<T, rt::display::PathArt>) {
            applyStyle(p, a.style);
            if (a.closed)
              p.drawPolygon(polygon(a.points));
            else
              p.drawPolyline(polygon(a.points));
          } else if constexpr (std::is_same_v<T, rt::display::LabelArt>) {
            paintLabel(p, a);
          } else {
            // An unreadable picture comes back as a null image and is left out; others are
            // stretched to the item's box.
            const QImage& picture = pictures_.get(a.source);
            if (!picture.isNull()) p.drawImage(toQRectF(a.box), picture);
          }
        },
        item);
  }
}

void Renderer::paintLabel(QPainter& p, const rt::display::LabelArt& label) {
  const auto& l = layouts_.label(label);
  p.setPen(toQColor(label.color));
  // Centres the text vertically: a layout 18 high in a box 30 high starts 6 below the top.
  l.layout.draw(&p, {label.box.x, label.box.y + (label.box.height - l.height) / 2});
}

void Renderer::paintText(QPainter& p, const TextField& field, const rt::display::Transform& t) {
  // A field being edited changes with every key and caret blink: drawn directly.
  if (!field.focused() &&
      textPixels_.draw(p, field, field.revision(), t, field.contentBounds(), [&](QPainter& into) { paintField(into, field); }))
    return;
  paintField(p, field);
}

void Renderer::paintField(QPainter& p, const TextField& field) {
  const QRectF box(0, 0, field.boxWidth(), field.boxHeight());
  if (field.background()) p.fillRect(box, toQColor(*field.background()));
  if (field.border()) {
    QPen pen(toQColor(*field.border()), 1);
    // A cosmetic pen stays one pixel wide however the field is scaled.
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
  }
  const auto& l = layouts_.field(field);
  const bool caret = field.caretShown();
  // A single line longer than its box is scrolled (the stage keeps the caret in view).
  QPointF origin(TextField::kGutter - (field.multiline() ? 0 : field.scrollH()), TextField::kGutter);
  // The clip starts after the border, which is centred on the box's edge and would lose its outer
  // half.
  p.save();
  p.setClipRect(box, Qt::IntersectClip);
  QList<QTextLayout::FormatRange> selections;
  if (field.focused() && field.selectionBegin() != field.selectionEnd()) {
    QTextCharFormat selected;
    selected.setBackground(kSelection);
    // QTextLayout counts UTF-16 units, where some characters take two, so the field's indices go
    // through the table. Indices past its end are held to the last entry; the table must not be
    // empty, as size() - 1 would wrap around.
    const int from = l.utf16Index[std::min(field.selectionBegin(), l.utf16Index.size() - 1)];
    const int to = l.utf16Index[std::min(field.selectionEnd(), l.utf16Index.size() - 1)];
    selections.append({from, to - from, selected});
  }
  p.setPen(toQColor(field.defaultFormat().color));
  l.layout.draw(&p, origin, selections);
  if (caret) {
    // The caret box already includes the gutter, so it is taken off `origin` again, leaving just
    // the scroll: at scrollH() 40 the caret is drawn 40 further left, along with the text.
    const auto c = layouts_.caretBox(field, field.displayCaretIndex());
    p.fillRect(QRectF(origin.x() - TextField::kGutter + c.x, origin.y() - TextField::kGutter + c.y, c.width, c.height),
               toQColor(field.defaultFormat().color));
  }
  p.restore();
}

void Renderer::paintBitmap(QPainter& p, const Element& e) {
  const auto& bitmap = static_cast<const rt::display::Bitmap&>(e);
  if (!bitmap.image() || bitmap.image()->isNull()) return;
  p.setRenderHint(QPainter::SmoothPixmapTransform, bitmap.smoothing());
  p.drawImage(QPointF(0, 0), wrap(*bitmap.image()));
  // Turned back on because render() sets this hint once for the whole frame and later elements
  // count on it.
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

void Renderer::paintRichText(QPainter& p, const rt::display::RichTextView& view, const rt::display::Transform& t,
                             const rt::display::DirtyRegion& region) {
  // Only the paragraphs in the area being drawn are laid out and drawn.
  rt::display::Transform inverse;
  // A transform without an inverse, such as a scale of zero, flattens the view to nothing, so
  // there is nothing to draw.
  if (!t.inverted(inverse)) return;
  // The changed region is in stage coordinates and the view's paragraphs in its own, hence the
  // inverse mapping. The region's bounding box is used, so some unchanged paragraphs between two
  // changed areas may be drawn too; the painter's clip holds them back.
  const rt::display::Rect visible = inverse.mapRect(region.bounds().intersected(view.drawnBounds()));
  richText_.draw(p, view, visible.intersected(view.contentBounds()));
}

void Renderer::paintVideo(QPainter& p, const Element& e) {
  const auto& video = static_cast<const rt::display::VideoSurface&>(e);
  const QRectF box = toQRectF(video.contentBounds());
  const auto frame = video.currentFrame();
  // Until there is a frame to show, the video's box is black.
  if (!frame || frame->isNull()) {
    p.fillRect(box, Qt::black);
    return;
  }
  p.setRenderHint(QPainter::SmoothPixmapTransform, video.smoothing());
  p.drawImage(box, wrap(*frame));
  if (keepDrawnVideo_) drawnVideo_.push_back(frame);
  p.setRenderHint(QPainter::SmoothPixmapTransform, true);
}

// Answered from the same layout cache that paintField() draws with, so hits are found in the text
// as it was laid out for drawing.
std::size_t Renderer::characterAt(const TextField& field, rt::display::Point local) const {
  return layouts_.characterAt(field, local);
}

rt::display::Rect Renderer::caretBox(const TextField& field, std::size_t index) const { return layouts_.caretBox(field, index); }

}  // namespace desk
