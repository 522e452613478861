/*
 * Takes the default microphone from the shared device binding and passes it through the common
 * permission step, adjusting its settings only when that step asked the user.
 */
#include "app/utils/media/microphone_service.h"

#include "app/utils/media/media_services.h"

namespace app {
namespace {
rt::media::Microphone* microphone() {
  auto* devices = media_services::devices();
  return devices ? devices->defaultMicrophone() : nullptr;
}
}  // namespace

bool MicrophoneService::isAvailable() {
  return microphone() && media_services::permitted(rt::media::Device::Microphone);
}

void MicrophoneService::setup(std::function<void(rt::media::Microphone&)> callback, bool requestPermission) {
  auto* device = microphone();
  if (!device) return;
  media_services::obtain(
      rt::media::Device::Microphone, requestPermission,
      [device, callback = std::move(callback)](bool askedNow) {
        // A microphone already permitted, or handed over without a request, reaches the callback
        // with its settings as they were.
        if (askedNow) {
          device->setLoopBack(false);
          device->setSilenceLevel(0);
          device->setUseEchoSuppression(true);
        }
        callback(*device);
      },
      [] {});
}

}  // namespace app
