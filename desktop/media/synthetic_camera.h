#pragma once
// A camera for machines without one: draws the test picture (desktop/media/test_picture.h)
// at the capture size and rate on its own thread, encodes it to H.264 tags while attached
// to a publishing stream, and hands pictures and tags to the event loop.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/media/h264_encoder.h"
#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/camera.h"

namespace desk::media {

class SyntheticCamera final : public rt::media::Camera {
 public:
  SyntheticCamera(rt::EventLoop& loop, std::string name, rt::media::CameraPosition position, std::uint32_t markerColour);
  ~SyntheticCamera() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  std::shared_ptr<rt::display::FrameSource> preview() override;

 protected:
  void settingsChanged() override;

 private:
  class Preview;
  struct Batch;

  void updateTicking();
  void drawAndEncode();  // on the worker
  void deliver(const std::shared_ptr<Batch>& batch);

  const std::uint32_t markerColour_;
  LoopHandoff handoff_;
  std::shared_ptr<Preview> preview_;
  TagHandler handler_;
  bool ticking_ = false;
  std::atomic<std::uint64_t> captureGeneration_{0};  // odd while capturing
  std::unique_ptr<H264Encoder> encoder_;             // worker only
  std::uint64_t encoderGeneration_ = 0;              // worker only
  MediaWorker worker_;                               // last: its thread ends first
};

}  // namespace desk::media
