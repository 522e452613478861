#pragma once
// The one way the app obtains the camera (the platform's default one, kept for the run),
// asking for the permission when the caller wants that. Class-level only.

#include <functional>

#include "runtime/media/camera.h"

namespace app {

class CameraService {
 public:
  CameraService() = delete;

  // A camera exists and its permission is granted.
  static bool isAvailable();
  // Hands the camera to `callback` at once when it is available or no permission request is
  // wanted; otherwise asks, and hands it over when granted. No camera or a refusal calls
  // `failure` (when given) instead, once.
  static void setup(std::function<void(rt::media::Camera&)> callback, bool requestPermission = false,
                    std::function<void()> failure = {});
};

}  // namespace app
