/*
 * Stores the microphone's settings under a mutex and tells the implementation after each change;
 * every setter passes a small lambda to change, which does the locking and the notification.
 */
#include "runtime/media/microphone.h"

#include <algorithm>
#include <cmath>

namespace rt::media {
namespace {
// NaN needs its own case because clamp's comparisons would let it through.
double percent(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 100.0); }
}  // namespace

template <class Change>
void Microphone::change(Change&& f) {
  {
    std::lock_guard lock(mutex_);
    f(settings_);
  }
  // Runs with the lock released, because an override that calls settings() would otherwise lock
  // the mutex twice.
  settingsChanged();
}

void Microphone::setGain(double gain) {
  change([&](MicrophoneSettings& s) { s.gain = percent(gain); });
}
void Microphone::setCodec(AudioCodec codec) {
  change([&](MicrophoneSettings& s) { s.codec = codec; });
}
void Microphone::setSilenceLevel(double level, int timeoutMs) {
  change([&](MicrophoneSettings& s) {
    s.silenceLevel = percent(level);
    if (timeoutMs >= 0) s.silenceTimeoutMs = timeoutMs;
  });
}
void Microphone::setUseEchoSuppression(bool on) {
  change([&](MicrophoneSettings& s) { s.echoSuppression = on; });
}
void Microphone::setLoopBack(bool on) {
  change([&](MicrophoneSettings& s) { s.loopBack = on; });
}

MicrophoneSettings Microphone::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

}  // namespace rt::media
