#pragma once
// The media devices of the desktop: the machine's cameras through Qt Multimedia, or without
// any a front and a back synthetic camera (told apart by the marker colour of their
// picture), the default audio input when the machine has one and a synthetic tone
// otherwise, and FFmpeg players with the default speaker when there is one.
// Create it on the loop's thread with a Qt application running.

#include <memory>
#include <vector>

#include "desktop/media/synthetic_camera.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/media_devices.h"

namespace desk::media {

class DesktopMediaDevices final : public rt::media::MediaDevices {
 public:
  explicit DesktopMediaDevices(rt::EventLoop& loop);
  std::vector<rt::media::Camera*> cameras() override;
  rt::media::Camera* defaultCamera() override;
  rt::media::Microphone* defaultMicrophone() override { return microphone_.get(); }
  std::unique_ptr<rt::media::StreamPlayer> createStreamPlayer() override;

 private:
  void findCameras();

  rt::EventLoop& loop_;
  std::vector<std::unique_ptr<rt::media::Camera>> cameras_;
  std::unique_ptr<rt::media::Microphone> microphone_;
};

}  // namespace desk::media
