#include "desktop/media/synthetic_camera.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "desktop/media/media_clock.h"
#include "desktop/media/test_picture.h"
#include "runtime/core/debug_output.h"

namespace desk::media {

class SyntheticCamera::Preview final : public rt::display::FrameSource {
 public:
  explicit Preview(SyntheticCamera* camera) : camera_(camera) {}
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return frame_; }
  void setFrameListener(std::function<void()> listener) override {
    listener_ = std::move(listener);
    if (camera_) camera_->updateTicking();
  }
  bool listening() const { return static_cast<bool>(listener_); }
  void show(std::shared_ptr<const rt::display::Image> frame) {
    frame_ = std::move(frame);
    if (listener_) listener_();
  }
  void forgetCamera() { camera_ = nullptr; }

 private:
  SyntheticCamera* camera_;
  std::shared_ptr<const rt::display::Image> frame_;
  std::function<void()> listener_;
};

struct SyntheticCamera::Batch {
  std::shared_ptr<const rt::display::Image> picture;
  std::vector<rt::rtmp::OwnedFlvTag> tags;
  std::uint64_t generation = 0;
  std::string error;
};

SyntheticCamera::SyntheticCamera(rt::EventLoop& loop, std::string name, rt::media::CameraPosition position,
                                 std::uint32_t markerColour)
    : Camera(std::move(name), position),
      markerColour_(markerColour),
      handoff_(loop),
      preview_(std::make_shared<Preview>(this)) {}

SyntheticCamera::~SyntheticCamera() {
  worker_.stopTicking();
  preview_->forgetCamera();
}

void SyntheticCamera::startCapture(TagHandler handler) {
  handler_ = std::move(handler);
  if (captureGeneration_ % 2 == 0) ++captureGeneration_;
  else captureGeneration_ += 2;  // a new capture starts with a new sequence header
  updateTicking();
}

void SyntheticCamera::stopCapture() {
  handler_ = nullptr;
  if (captureGeneration_ % 2 == 1) ++captureGeneration_;
  updateTicking();
}

std::shared_ptr<rt::display::FrameSource> SyntheticCamera::preview() { return preview_; }

void SyntheticCamera::settingsChanged() {
  worker_.setPeriod(std::chrono::milliseconds(std::lround(1000 / mode().fps)));
}

void SyntheticCamera::updateTicking() {
  const bool wanted = handler_ || preview_->listening();
  if (wanted == ticking_) return;
  ticking_ = wanted;
  if (wanted)
    worker_.startTicking(std::chrono::milliseconds(std::lround(1000 / mode().fps)), [this] { drawAndEncode(); });
  else
    worker_.stopTicking();
}

void SyntheticCamera::drawAndEncode() {
  const auto mode = this->mode();
  const auto quality = this->quality();
  const auto wallMs = std::chrono::duration_cast<std::chrono::milliseconds>(
                          std::chrono::system_clock::now().time_since_epoch()).count();
  auto batch = std::make_shared<Batch>();
  auto picture = std::make_shared<rt::display::Image>(drawTestPicture(mode.width, mode.height, wallMs, markerColour_));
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
    }
  } else {
    encoder_.reset();
  }
  batch->picture = std::move(picture);
  handoff_.post([this, batch] { deliver(batch); });
}

void SyntheticCamera::deliver(const std::shared_ptr<Batch>& batch) {
  if (!batch->error.empty()) rt::debugOut("camera " + name() + ": " + batch->error);
  preview_->show(batch->picture);
  if (batch->generation != captureGeneration_ || !handler_) return;  // captured for a capture since stopped
  const TagHandler handler = handler_;
  for (const auto& tag : batch->tags) {
    if (batch->generation != captureGeneration_) break;  // the handler stopped the capture
    handler(tag.view());
  }
}

}  // namespace desk::media
