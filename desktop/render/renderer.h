#pragma once
// Draws a stage's display tree with QPainter into an image the size of the stage: shapes
// anti-aliased, text in a CJK-capable font with its layout kept between frames. Only the
// areas that changed since the last frame are drawn again; nothing at all when nothing changed.

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "desktop/render/picture_cache.h"
#include "desktop/render/raster_cache.h"
#include "desktop/render/rich_text_layouts.h"
#include "desktop/render/text_layouts.h"
#include "runtime/display/stage.h"

namespace desk {

class Renderer final : public rt::display::TextHitTester {
 public:
  // `designFolder` holds the pictures that design art names.
  explicit Renderer(std::string designFolder);

  // Brings the frame up to date with the stage and returns the area drawn (empty: nothing
  // had changed). The first frame, and the first after a resize, is drawn whole.
  rt::display::DirtyRegion render(rt::display::Stage& stage);
  const QImage& frame() const { return frame_; }
  // For a measuring program: while on, the video pictures the latest render() drew.
  void keepDrawnVideoFrames(bool on) { keepDrawnVideo_ = on; }
  const std::vector<std::shared_ptr<const rt::display::Image>>& drawnVideoFrames() const { return drawnVideo_; }

  std::size_t characterAt(const rt::display::TextField& field, rt::display::Point local) const override;
  // The layouter rich-text views are measured with, so that they are drawn as measured.
  RichTextLayouts& richTextLayouter() { return richText_; }
  rt::display::Rect caretBox(const rt::display::TextField& field, std::size_t index) const override;

 private:
  void paint(QPainter& p, const rt::display::Element& e, const rt::display::Transform& parent, double opacity,
             const rt::display::DirtyRegion& region);
  void paintClip(QPainter& p, const rt::display::Element& e, const rt::display::Transform& t);
  void paintArt(QPainter& p, const rt::display::Art& art);
  void paintText(QPainter& p, const rt::display::TextField& field, const rt::display::Transform& t);
  void paintField(QPainter& p, const rt::display::TextField& field);
  void paintLabel(QPainter& p, const rt::display::LabelArt& label);
  void paintVideo(QPainter& p, const rt::display::Element& e);
  void paintBitmap(QPainter& p, const rt::display::Element& e);
  void paintRichText(QPainter& p, const rt::display::RichTextView& view, const rt::display::Transform& t,
                     const rt::display::DirtyRegion& region);

  QImage frame_;
  PictureCache pictures_;
  mutable TextLayouts layouts_;
  RichTextLayouts richText_;
  RasterCache artPixels_;
  RasterCache textPixels_;
  bool keepDrawnVideo_ = false;
  std::vector<std::shared_ptr<const rt::display::Image>> drawnVideo_;
};

// The stage area an element's shapes cover, as a clip path in stage pixels.
QPainterPath shapeOf(const rt::display::Element& e);

}  // namespace desk
