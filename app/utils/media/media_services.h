#pragma once
// What the device services share: the platform's devices and permissions they are bound
// to, and the permission step of their setup.

#include <functional>

#include "runtime/media/device_permissions.h"
#include "runtime/media/media_devices.h"

namespace app {

// Binds CameraService and MicrophoneService to the platform; both must outlive the binding.
// Binding again (or to nulls, at shutdown) forgets the devices they held and ignores the
// permission answers still to come for the earlier binding.
void configureMediaServices(rt::media::MediaDevices* devices, rt::media::DevicePermissions* permissions);

namespace media_services {

rt::media::MediaDevices* devices();
bool permitted(rt::media::Device device);
// Steps 2-4 of a setup: `granted(false)` at once when the device is permitted or no request
// is wanted; otherwise the user is asked, then `granted(true)` or `refused()`.
void obtain(rt::media::Device device, bool requestPermission, std::function<void(bool askedNow)> granted,
            std::function<void()> refused);

}  // namespace media_services
}  // namespace app
