/*
 * Chooses and configures the camera and microphone and puts them on a stream. The other methods
 * work on what prepare() found; until it has run both pointers are null and the setters do
 * nothing. The devices are held by raw pointer and not owned here.
 */
#include "app/performer/performer_publisher.h"

#include <algorithm>

namespace app::performer {

using rt::media::CameraPosition;

QualitySettings PerformerPublisher::settingsOf(CamQuality level) {
  switch (level) {
    case CamQuality::LOW: return {320, 240, 75};
    case CamQuality::MID: return {320, 240, 95};
    case CamQuality::GT: return {640, 480, 90};
    case CamQuality::HIGH: break;
  }
  // HIGH ends up here, as would a value outside the enum. It differs from GT only in picture
  // quality, 75 against 90.
  return {640, 480, 75};
}

void PerformerPublisher::prepare(CamQuality level, int micGain) {
  // Cleared first, so a repeated call or missing devices_ leaves no earlier device behind.
  camera_ = nullptr;
  microphone_ = nullptr;
  canSwitch_ = false;
  if (!devices_) return;
  const auto cameras = devices_->cameras();
  const auto front = std::find_if(cameras.begin(), cameras.end(),
                                  [](const rt::media::Camera* c) { return c->position() == CameraPosition::Front; });
  camera_ = front != cameras.end() ? *front : devices_->defaultCamera();
  canSwitch_ = cameras.size() > 1;
  applyQuality(level);
  microphone_ = devices_->defaultMicrophone();
  if (microphone_) {
    microphone_->setCodec(rt::media::AudioCodec::Speex);
    microphone_->setLoopBack(false);
    microphone_->setSilenceLevel(1);
    microphone_->setUseEchoSuppression(true);
    microphone_->setGain(micGain);
  }
}

void PerformerPublisher::applyQuality(CamQuality level) {
  if (!camera_) return;
  const auto s = settingsOf(level);
  camera_->setMode(s.width, s.height, CAPTURE_FPS, false);
  camera_->setQuality(0, s.quality);
}

bool PerformerPublisher::changeCamera(CamQuality level) {
  if (!canSwitch_ || !devices_ || !camera_) return false;
  const auto cameras = devices_->cameras();
  rt::media::Camera* next = nullptr;
  // Takes the first camera whose position differs from the current one. With front, front, back
  // and a front one active, that is the back one; if all share a position, the last in the list is
  // taken. The stream is untouched, so a live one needs attach() again.
  for (auto* c : cameras) {
    next = c;
    if (c->position() != camera_->position()) break;
  }
  if (!next) return false;
  camera_ = next;
  applyQuality(level);
  return true;
}

void PerformerPublisher::setMicGain(int gain) {
  if (microphone_) microphone_->setGain(std::clamp(gain, 0, 100));
}

void PerformerPublisher::attach(rt::rtmp::NetStream& stream, bool micOn) {
  stream.attachCamera(camera_);
  // Switching off passes null to the stream but keeps microphone_, so a later attach with micOn
  // restores it.
  stream.attachAudio(micOn ? microphone_ : nullptr);
}

void PerformerPublisher::detach(rt::rtmp::NetStream& stream) {
  stream.attachCamera(nullptr);
  stream.attachAudio(nullptr);
}

}  // namespace app::performer
