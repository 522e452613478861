/*
 * Keeps one pointer to the photo library and hands the library out after the permission step it
 * shares with the other device services. When no request is wanted, the library is handed over
 * even without the permission.
 */
#include "app/utils/media/camera_roll_service.h"

#include "app/utils/media/media_services.h"

namespace app {
namespace {
// Returns the pointer by reference, so that configure() can assign through it.
rt::media::PhotoLibrary*& library() {
  static rt::media::PhotoLibrary* bound = nullptr;
  return bound;
}
}  // namespace

void CameraRollService::configure(rt::media::PhotoLibrary* photoLibrary) { library() = photoLibrary; }

bool CameraRollService::isAvailable() {
  return library() && media_services::permitted(rt::media::Device::PhotoLibrary);
}

void CameraRollService::setup(std::function<void(rt::media::PhotoLibrary&)> callback, bool requestPermission) {
  rt::media::PhotoLibrary* device = library();
  if (!device) return;
  // A refusal does nothing: the caller simply never hears back.
  media_services::obtain(
      rt::media::Device::PhotoLibrary, requestPermission,
      [device, callback = std::move(callback)](bool) { callback(*device); }, [] {});
}

}  // namespace app
