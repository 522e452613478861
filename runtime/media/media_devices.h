#pragma once
// The media side of the platform: its cameras and microphone, and players for streams.

#include <memory>
#include <vector>

#include "runtime/media/camera.h"
#include "runtime/media/microphone.h"
#include "runtime/media/stream_player.h"

namespace rt::media {

class MediaDevices {
 public:
  virtual ~MediaDevices() = default;
  // In the device's order; empty without camera support. The devices live as long as this.
  virtual std::vector<Camera*> cameras() = 0;
  virtual Camera* defaultCamera() = 0;          // null without camera support
  virtual Microphone* defaultMicrophone() = 0;  // null without microphone support
  virtual std::unique_ptr<StreamPlayer> createStreamPlayer() = 0;
};

}  // namespace rt::media
