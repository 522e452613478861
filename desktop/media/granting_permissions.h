#pragma once
// A desktop asks nobody: every device permission is granted.

#include "runtime/core/event_loop.h"
#include "runtime/media/device_permissions.h"

namespace desk::media {

class GrantingPermissions final : public rt::media::DevicePermissions {
 public:
  explicit GrantingPermissions(rt::EventLoop& loop) : loop_(loop) {}
  bool granted(rt::media::Device) const override { return true; }
  void request(rt::media::Device, std::function<void(bool)> answer) override {
    loop_.post([answer = std::move(answer)] { answer(true); });
  }

 private:
  rt::EventLoop& loop_;
};

}  // namespace desk::media
