#pragma once
// The one way the app obtains the microphone (the platform's default one, kept for the
// run), asking for the permission when the caller wants that. A permission granted in
// answer to that request also sets the microphone up for talking: no loop-back, silence
// level 0, echo suppression on. Class-level only.

#include <functional>

#include "runtime/media/microphone.h"

namespace app {

class MicrophoneService {
 public:
  MicrophoneService() = delete;

  static bool isAvailable();
  // As CameraService::setup, except that no microphone or a refusal does nothing at all.
  static void setup(std::function<void(rt::media::Microphone&)> callback, bool requestPermission = false);
};

}  // namespace app
