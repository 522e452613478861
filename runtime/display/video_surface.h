#pragma once
// A surface that shows the newest picture of a frame source (a decoded stream or a
// camera), scaled into its box. The media layer implements the source.

#include <functional>
#include <memory>

#include "runtime/display/element.h"
#include "runtime/display/image.h"

namespace rt::display {

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // The newest frame, or null before the first.
  virtual std::shared_ptr<const Image> currentFrame() const = 0;
  // The one function the source calls, on the event loop, when a new frame is ready;
  // an empty function stops the calls.
  virtual void setFrameListener(std::function<void()> listener) = 0;
};

class VideoSurface : public Element {
 public:
  static std::shared_ptr<VideoSurface> create(std::string name, double width = 320, double height = 240);
  ~VideoSurface() override;

  // Shows `source` (null shows nothing); the surface redraws with each new frame.
  void attach(std::shared_ptr<FrameSource> source);
  const std::shared_ptr<FrameSource>& source() const { return source_; }
  // The newest frame of the attached source, or null.
  std::shared_ptr<const Image> currentFrame() const;
  bool smoothing() const { return smoothing_; }
  void setSmoothing(bool on);

  void setWidth(double w) override;
  void setHeight(double h) override;
  Rect contentBounds() const override { return {0, 0, boxWidth_, boxHeight_}; }
  bool contentContains(Point local) const override { return contentBounds().contains(local); }

 private:
  VideoSurface(std::string name, double width, double height);
  std::shared_ptr<FrameSource> source_;
  double boxWidth_, boxHeight_;
  bool smoothing_ = true;
};

}  // namespace rt::display
