/*
 * Takes the default camera from the shared device binding and passes it through the common
 * permission step, calling at most one of the two callbacks.
 */
#include "app/utils/media/camera_service.h"

#include "app/utils/media/media_services.h"

namespace app {
namespace {
rt::media::Camera* camera() {
  auto* devices = media_services::devices();
  return devices ? devices->defaultCamera() : nullptr;
}
}  // namespace

bool CameraService::isAvailable() { return camera() && media_services::permitted(rt::media::Device::Camera); }

void CameraService::setup(std::function<void(rt::media::Camera&)> callback, bool requestPermission,
                          std::function<void()> failure) {
  auto* device = camera();
  // Wraps a `failure` that may be empty, so both the missing camera and a refusal can call it
  // without a check.
  auto fail = [failure = std::move(failure)] {
    if (failure) failure();
  };
  if (!device) return fail();
  media_services::obtain(
      rt::media::Device::Camera, requestPermission, [device, callback = std::move(callback)](bool) { callback(*device); },
      fail);
}

}  // namespace app
