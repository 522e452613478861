#include "desktop/media/camera_pipeline.h"

#include <vector>

#include "desktop/media/frame_stamp.h"
#include "desktop/media/frame_times.h"
#include "desktop/media/media_clock.h"
#include "runtime/core/debug_output.h"

namespace desk::media {

class CameraPipeline::Preview final : public rt::display::FrameSource {
 public:
  explicit Preview(std::function<void()> listeningChanged) : listeningChanged_(std::move(listeningChanged)) {}
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return frame_; }
  void setFrameListener(std::function<void()> listener) override {
    listener_ = std::move(listener);
    if (listeningChanged_) listeningChanged_();
  }
  bool listening() const { return static_cast<bool>(listener_); }
  void show(std::shared_ptr<const rt::display::Image> frame) {
    frame_ = std::move(frame);
    if (listener_) listener_();
  }
  void forgetCamera() { listeningChanged_ = nullptr; }

 private:
  std::function<void()> listeningChanged_;
  std::shared_ptr<const rt::display::Image> frame_;
  std::function<void()> listener_;
};

struct CameraPipeline::Batch {
  std::shared_ptr<const rt::display::Image> picture;
  std::vector<rt::rtmp::OwnedFlvTag> tags;
  std::uint64_t generation = 0;
  std::int64_t capturedMs = -1;  // its stamp's time, read only while frame times are measured
  std::string error;
};

CameraPipeline::CameraPipeline(rt::EventLoop& loop, std::string name, std::function<void()> wantedChanged)
    : name_(std::move(name)), handoff_(loop), preview_(std::make_shared<Preview>(std::move(wantedChanged))) {}

// The preview may outlive the camera in a view; it no longer reaches back.
CameraPipeline::~CameraPipeline() { preview_->forgetCamera(); }

void CameraPipeline::startCapture(TagHandler handler) {
  handler_ = std::move(handler);
  if (captureGeneration_ % 2 == 0) ++captureGeneration_;
  else captureGeneration_ += 2;  // a new capture starts with a new sequence header
}

void CameraPipeline::stopCapture() {
  handler_ = nullptr;
  if (captureGeneration_ % 2 == 1) ++captureGeneration_;
}

bool CameraPipeline::wanted() const { return handler_ || preview_->listening(); }

std::shared_ptr<rt::display::FrameSource> CameraPipeline::preview() { return preview_; }

void CameraPipeline::feed(std::shared_ptr<const rt::display::Image> picture, const rt::media::CaptureMode& mode,
                          const rt::media::CameraQuality& quality) {
  auto batch = std::make_shared<Batch>();
  batch->generation = captureGeneration_;
  if (batch->generation % 2 == 1) {
    const VideoEncoderSettings wanted{mode.width, mode.height, mode.fps, quality.quality, quality.bandwidth};
    if (!encoder_ || encoderGeneration_ != batch->generation || !(encoder_->settings() == wanted)) {
      encoder_.reset();
      auto opened = H264Encoder::open(wanted);
      if (opened) encoder_ = std::move(*opened);
      else batch->error = opened.error().describe();
      encoderGeneration_ = batch->generation;
    }
    if (encoder_) {
      auto tags = encoder_->encode(*picture, mediaClockMs());
      if (tags) batch->tags = std::move(*tags);
      else batch->error = tags.error().describe();
      if (auto* times = FrameTimes::active(); times && !batch->tags.empty()) {
        const std::int64_t now = wallClockMs();
        batch->capturedMs = FrameTimes::captureTimeOf(*picture, now);
        times->noteRead("encoded", batch->capturedMs, now);
      }
    }
  } else {
    encoder_.reset();
  }
  batch->picture = std::move(picture);
  handoff_.post([this, batch] { deliver(batch); });
}

void CameraPipeline::deliver(const std::shared_ptr<Batch>& batch) {
  if (!batch->error.empty()) rt::debugOut("camera " + name_ + ": " + batch->error);
  preview_->show(batch->picture);
  if (batch->generation != captureGeneration_ || !handler_) return;  // captured for a capture since stopped
  const TagHandler handler = handler_;
  for (const auto& tag : batch->tags) {
    if (batch->generation != captureGeneration_) break;  // the handler stopped the capture
    handler(tag.view());
  }
  if (auto* times = FrameTimes::active(); times && !batch->tags.empty())
    times->noteRead("sent", batch->capturedMs, wallClockMs());
}

}  // namespace desk::media
