#pragma once
// What every desktop camera shares once it has a picture: the local preview, the capture
// for a publishing stream (a new sequence header at each capture start) and the H.264
// encoding on the camera's worker thread, with pictures and tags handed to the event loop.
// A camera feeds it pictures on the worker (feed) and says whether it wants them (wanted:
// while capturing or while the preview has a listener).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/media/h264_encoder.h"
#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/camera.h"

namespace desk::media {

class CameraPipeline {
 public:
  using TagHandler = rt::rtmp::MediaSource::TagHandler;

  // `wantedChanged` runs on the loop when wanted() changes.
  CameraPipeline(rt::EventLoop& loop, std::string name, std::function<void()> wantedChanged);
  ~CameraPipeline();
  CameraPipeline(const CameraPipeline&) = delete;
  CameraPipeline& operator=(const CameraPipeline&) = delete;

  void startCapture(TagHandler handler);
  void stopCapture();
  bool wanted() const;
  std::shared_ptr<rt::display::FrameSource> preview();
  MediaWorker& worker() { return worker_; }

  // On the worker: the picture is encoded while a capture runs, then shown and its tags
  // handed to the capture's handler on the loop.
  void feed(std::shared_ptr<const rt::display::Image> picture, const rt::media::CaptureMode& mode,
            const rt::media::CameraQuality& quality);

 private:
  class Preview;
  struct Batch;
  void deliver(const std::shared_ptr<Batch>& batch);

  const std::string name_;
  LoopHandoff handoff_;
  std::shared_ptr<Preview> preview_;
  TagHandler handler_;
  std::atomic<std::uint64_t> captureGeneration_{0};  // odd while capturing
  std::unique_ptr<H264Encoder> encoder_;             // worker only
  std::uint64_t encoderGeneration_ = 0;              // worker only
  MediaWorker worker_;                               // last: its thread ends first
};

}  // namespace desk::media
