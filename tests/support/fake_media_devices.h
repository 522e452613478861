#pragma once
// In-memory devices and permissions for unit tests: a camera and a microphone that capture
// nothing, and permission requests answered on the loop as the test decides.

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/media/device_permissions.h"
#include "runtime/media/media_devices.h"

namespace testing_support {

class FakeCamera final : public rt::media::Camera {
 public:
  FakeCamera() : Camera("fake", rt::media::CameraPosition::Front) {}
  void startCapture(TagHandler) override {}
  void stopCapture() override {}
  std::shared_ptr<rt::display::FrameSource> preview() override { return nullptr; }
};

class FakeMicrophone final : public rt::media::Microphone {
 public:
  FakeMicrophone() : Microphone("fake") {}
  void startCapture(TagHandler) override {}
  void stopCapture() override {}
  double activityLevel() const override { return activity; }
  double activity = -1;  // what the test says the newest captured sound measured
};

class FakeDevices final : public rt::media::MediaDevices {
 public:
  bool hasCamera = true, hasMicrophone = true;
  FakeCamera camera;
  FakeMicrophone microphone;
  std::vector<rt::media::Camera*> cameras() override {
    return hasCamera ? std::vector<rt::media::Camera*>{&camera} : std::vector<rt::media::Camera*>{};
  }
  rt::media::Camera* defaultCamera() override { return hasCamera ? &camera : nullptr; }
  rt::media::Microphone* defaultMicrophone() override { return hasMicrophone ? &microphone : nullptr; }
  std::unique_ptr<rt::media::StreamPlayer> createStreamPlayer() override { return nullptr; }
};

// Answers requests on the loop as the test decides, and remembers a granted answer.
class FakePermissions final : public rt::media::DevicePermissions {
 public:
  explicit FakePermissions(rt::EventLoop& loop) : loop_(loop) {}
  bool answer = true;
  std::set<rt::media::Device> refused;  // answered false whatever `answer` says
  int requests = 0;
  std::set<rt::media::Device> granted_;
  bool granted(rt::media::Device d) const override { return granted_.count(d) > 0; }
  void request(rt::media::Device d, std::function<void(bool)> reply) override {
    ++requests;
    loop_.post([this, d, reply = std::move(reply)] {
      const bool yes = answer && refused.count(d) == 0;
      if (yes) granted_.insert(d);
      reply(yes);
    });
  }

 private:
  rt::EventLoop& loop_;
};

}  // namespace testing_support
