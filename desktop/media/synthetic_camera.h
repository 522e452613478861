#pragma once
// A camera for machines without one: draws the test picture (desktop/media/test_picture.h)
// with the capture time's stamp (desktop/media/frame_stamp.h) at the capture size and rate
// on its own thread, encodes it to H.264 tags while attached to a publishing stream, and
// hands pictures and tags to the event loop.

#include <cstdint>
#include <memory>
#include <string>

#include "desktop/media/camera_pipeline.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/camera.h"

namespace desk::media {

class SyntheticCamera final : public rt::media::Camera {
 public:
  SyntheticCamera(rt::EventLoop& loop, std::string name, rt::media::CameraPosition position, std::uint32_t markerColour);
  ~SyntheticCamera() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  std::shared_ptr<rt::display::FrameSource> preview() override { return pipeline_.preview(); }

 protected:
  void settingsChanged() override;

 private:
  void updateTicking();
  void draw();  // on the worker

  const std::uint32_t markerColour_;
  bool ticking_ = false;
  CameraPipeline pipeline_;  // last: its worker ends first
};

}  // namespace desk::media
