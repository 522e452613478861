#pragma once
// The media devices of a desktop without camera or microphone: a front and a back
// synthetic camera (told apart by the marker colour of their picture), a synthetic
// microphone, and FFmpeg players with the default speaker when there is one.

#include <memory>
#include <vector>

#include "desktop/media/synthetic_camera.h"
#include "desktop/media/synthetic_microphone.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/media_devices.h"

namespace desk::media {

class SyntheticMediaDevices final : public rt::media::MediaDevices {
 public:
  explicit SyntheticMediaDevices(rt::EventLoop& loop);
  std::vector<rt::media::Camera*> cameras() override;
  rt::media::Camera* defaultCamera() override { return cameras_.front().get(); }
  rt::media::Microphone* defaultMicrophone() override { return &microphone_; }
  std::unique_ptr<rt::media::StreamPlayer> createStreamPlayer() override;

 private:
  rt::EventLoop& loop_;
  std::vector<std::unique_ptr<SyntheticCamera>> cameras_;
  SyntheticMicrophone microphone_;
};

}  // namespace desk::media
