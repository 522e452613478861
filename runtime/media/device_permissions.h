#pragma once
// The user's permission to use a device, asked through the platform.

#include <functional>

namespace rt::media {

enum class Device { Camera, Microphone, PhotoLibrary };

class DevicePermissions {
 public:
  virtual ~DevicePermissions() = default;
  virtual bool granted(Device device) const = 0;
  // Asks the user; `answer` runs later on the event loop, true when the permission was granted.
  virtual void request(Device device, std::function<void(bool granted)> answer) = 0;
};

}  // namespace rt::media
