/*
 * Keeps a box and the source whose newest frame is shown in it, and reports a new source, frame,
 * size or smoothing through changed(). The listener placed in the source links the two, so attach
 * and the destructor both clear it before letting go of the source.
 */
#include "runtime/display/video_surface.h"

namespace rt::display {

VideoSurface::VideoSurface(std::string name, double width, double height)
    : Element(ElementKind::Video, std::move(name)), boxWidth_(width), boxHeight_(height) {}

std::shared_ptr<VideoSurface> VideoSurface::create(std::string name, double width, double height) {
  return std::shared_ptr<VideoSurface>(new VideoSurface(std::move(name), width, height));
}

VideoSurface::~VideoSurface() {
  if (source_) source_->setFrameListener({});
}

void VideoSurface::attach(std::shared_ptr<FrameSource> source) {
  if (source_) source_->setFrameListener({});
  source_ = std::move(source);
  if (source_) {
    // A weak reference, so that a listener kept by the source does not keep the surface alive; a
    // call after the surface is gone does nothing.
    std::weak_ptr<Element> self = weak_from_this();
    source_->setFrameListener([self] {
      if (auto s = self.lock()) static_cast<VideoSurface&>(*s).changed();
    });
  }
  changed();
}

std::shared_ptr<const Image> VideoSurface::currentFrame() const { return source_ ? source_->currentFrame() : nullptr; }

void VideoSurface::setSmoothing(bool on) {
  if (on == smoothing_) return;
  smoothing_ = on;
  changed();
}

void VideoSurface::setWidth(double w) {
  if (w < 0 || w == boxWidth_) return;
  boxWidth_ = w;
  changed();
}

void VideoSurface::setHeight(double h) {
  if (h < 0 || h == boxHeight_) return;
  boxHeight_ = h;
  changed();
}

}  // namespace rt::display
