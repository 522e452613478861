#pragma once
// Her camera and microphone for the outgoing stream: the camera chosen at registration
// (the first front one, else the device's default; no switching with one camera or
// none), the capture settings of each quality level (8 frames a second, no bandwidth
// cap, the size and picture quality of the level), the microphone set up for speech
// (Speex, silence level 1, echo suppression, no loop-back, the gain), and attaching or
// detaching both on the published stream, so a camera, quality or microphone change
// while on air goes to the same stream.

#include <memory>

#include "app/performer/performer_controls.h"
#include "runtime/media/media_devices.h"
#include "runtime/net/rtmp/net_stream.h"

namespace app::performer {

struct QualitySettings {
  int width;
  int height;
  int quality;  // 0-100
};

class PerformerPublisher {
 public:
  static constexpr double CAPTURE_FPS = 8;
  static QualitySettings settingsOf(CamQuality level);

  // `devices` may be null (nothing to publish).
  explicit PerformerPublisher(rt::media::MediaDevices* devices) : devices_(devices) {}

  // Registration: the camera and the microphone of the stay.
  void prepare(CamQuality level, int micGain);
  void applyQuality(CamQuality level);
  // The next camera position; false when switching is off.
  bool changeCamera(CamQuality level);
  void setMicGain(int gain);

  // Camera and microphone (when on) onto the stream, or off it.
  void attach(rt::rtmp::NetStream& stream, bool micOn);
  void detach(rt::rtmp::NetStream& stream);

  rt::media::Camera* camera() const { return camera_; }
  rt::media::Microphone* microphone() const { return microphone_; }
  bool canSwitch() const { return canSwitch_; }

 private:
  rt::media::MediaDevices* devices_;
  rt::media::Camera* camera_ = nullptr;
  rt::media::Microphone* microphone_ = nullptr;
  bool canSwitch_ = false;
};

}  // namespace app::performer
