/*
 * Holds the one binding that the device services read, and decides in obtain() whether a setup
 * goes ahead, asks the user or is refused.
 */
#include "app/utils/media/media_services.h"

#include <cstdint>

namespace app {
namespace {

struct Binding {
  rt::media::MediaDevices* devices = nullptr;
  rt::media::DevicePermissions* permissions = nullptr;
  std::uint64_t generation = 0;
};

Binding& binding() {
  static Binding b;
  return b;
}

}  // namespace

void configureMediaServices(rt::media::MediaDevices* devices, rt::media::DevicePermissions* permissions) {
  auto& b = binding();
  b.devices = devices;
  b.permissions = permissions;
  // A request made under generation 1 finds 2 after a new binding, and then calls neither of its
  // callbacks.
  ++b.generation;
}

namespace media_services {

rt::media::MediaDevices* devices() { return binding().devices; }

bool permitted(rt::media::Device device) {
  const auto* p = binding().permissions;
  return p && p->granted(device);
}

void obtain(rt::media::Device device, bool requestPermission, std::function<void(bool askedNow)> granted,
            std::function<void()> refused) {
  auto& b = binding();
  // `false` means that the user was not asked, not that the permission is missing. With no request
  // wanted, the device goes out even when it is not permitted.
  if (permitted(device) || !requestPermission) return granted(false);
  if (!b.permissions) return refused();
  const std::uint64_t generation = b.generation;
  b.permissions->request(device, [generation, granted = std::move(granted), refused = std::move(refused)](bool yes) {
    if (binding().generation != generation) return;  // bound anew meanwhile: the answer is for devices now gone
    if (yes) granted(true);
    else refused();
  });
}

}  // namespace media_services
}  // namespace app
