#pragma once
// The one way the app obtains the photo library (the platform's picker, kept for the run),
// asking for the permission when the caller wants that. Class-level only, like the camera
// and microphone services: no library or a refusal does nothing.

#include <functional>

#include "runtime/media/photo_library.h"

namespace app {

class CameraRollService {
 public:
  CameraRollService() = delete;

  // Binds the platform's photo library (null: none); it must outlive the binding.
  static void configure(rt::media::PhotoLibrary* library);
  // A library exists and its permission is granted.
  static bool isAvailable();
  // Hands the library to `callback` at once when it is available or no permission request
  // is wanted; otherwise asks, and hands it over when granted.
  static void setup(std::function<void(rt::media::PhotoLibrary&)> callback, bool requestPermission = false);
};

}  // namespace app
