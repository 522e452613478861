// CameraService and MicrophoneService: when the callback runs, when the failure does, and
// which microphone settings a granted request applies.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "app/utils/media/camera_service.h"
#include "app/utils/media/media_services.h"
#include "app/utils/media/microphone_service.h"
#include "runtime/core/virtual_loop.h"
#include "tests/support/fake_media_devices.h"

namespace {

using rt::media::Device;

using testing_support::FakeDevices;
using testing_support::FakePermissions;

// Binds the services to fake devices and permissions for each test. Permission answers arrive
// through the virtual loop, so a test sees the state before an answer until it calls runPending().
class MediaServicesTest : public ::testing::Test {
 protected:
  void SetUp() override { app::configureMediaServices(&devices_, &permissions_); }
  // The services were given pointers to this fixture's members, so they are unbound before those
  // members are destroyed.
  void TearDown() override { app::configureMediaServices(nullptr, nullptr); }

  // Declared before permissions_, whose constructor takes it; members are built in declaration
  // order.
  rt::VirtualLoop loop_;
  FakeDevices devices_;
  FakePermissions permissions_{loop_};
  int ready_ = 0, failed_ = 0;
  // Counts each handover and checks that the camera given is the bound fake itself. It captures
  // this, so it must not outlive the fixture.
  std::function<void(rt::media::Camera&)> cameraReady() {
    return [this](rt::media::Camera& c) {
      EXPECT_EQ(&c, &devices_.camera);
      ++ready_;
    };
  }
  std::function<void()> failure() {
    return [this] { ++failed_; };
  }
};

TEST_F(MediaServicesTest, WithoutARequestTheCameraIsHandedOverAtOnceEvenWithoutPermission) {
  EXPECT_FALSE(app::CameraService::isAvailable());
  // The loop is not run here, so a count of 1 proves the callback ran inside setup().
  app::CameraService::setup(cameraReady(), false, failure());
  EXPECT_EQ(ready_, 1);
  EXPECT_EQ(permissions_.requests, 0);
}

TEST_F(MediaServicesTest, GrantedCameraRequestHandsItOverAndLaterSetupsAtOnce) {
  app::CameraService::setup(cameraReady(), true, failure());
  EXPECT_EQ(ready_, 0);  // waits for the answer
  loop_.runPending();
  EXPECT_EQ(ready_, 1);
  EXPECT_TRUE(app::CameraService::isAvailable());
  // No runPending() follows: ready_ goes from 1 to 2 within the call, and requests stays at 1
  // because the permission is already granted.
  app::CameraService::setup(cameraReady(), true, failure());
  EXPECT_EQ(ready_, 2);
  EXPECT_EQ(permissions_.requests, 1);
  EXPECT_EQ(failed_, 0);
}

TEST_F(MediaServicesTest, RefusedCameraRequestCallsTheFailureOnceAndNeverTheCallback) {
  permissions_.answer = false;
  app::CameraService::setup(cameraReady(), true, failure());
  loop_.runPending();
  EXPECT_EQ(failed_, 1);
  EXPECT_EQ(ready_, 0);
}

TEST_F(MediaServicesTest, NoCameraCallsTheFailureAndAsksNothing) {
  devices_.hasCamera = false;
  app::CameraService::setup(cameraReady(), true, failure());
  // Two setups but one failure callback, so failed_ ends at 1.
  app::CameraService::setup(cameraReady(), true);  // without a failure callback: nothing
  loop_.runPending();
  EXPECT_EQ(failed_, 1);
  EXPECT_EQ(ready_, 0);
  EXPECT_EQ(permissions_.requests, 0);
  EXPECT_FALSE(app::CameraService::isAvailable());
}

TEST_F(MediaServicesTest, GrantedMicrophoneRequestSetsItUpForTalkingBeforeTheCallback) {
  auto& mic = devices_.microphone;
  // Loopback, echo suppression and silence level all start opposite to what is expected later, so
  // the checks cannot pass on untouched settings.
  mic.setLoopBack(true);
  mic.setUseEchoSuppression(false);
  ASSERT_GT(mic.settings().silenceLevel, 0);
  rt::media::MicrophoneSettings seen;
  int ready = 0;
  // The settings are copied inside the callback, which shows they were already applied when it
  // ran.
  app::MicrophoneService::setup([&](rt::media::Microphone& m) { seen = m.settings(), ++ready; }, true);
  loop_.runPending();
  ASSERT_EQ(ready, 1);
  EXPECT_EQ(seen.silenceLevel, 0);
  EXPECT_FALSE(seen.loopBack);
  EXPECT_TRUE(seen.echoSuppression);

  // Already permitted: handed over at once, its settings untouched.
  mic.setSilenceLevel(10);
  // A level of 10 would come back as 0 if the talking setup were applied again.
  app::MicrophoneService::setup([&](rt::media::Microphone& m) { seen = m.settings(), ++ready; }, true);
  EXPECT_EQ(ready, 2);
  EXPECT_EQ(seen.silenceLevel, 10);
}

TEST_F(MediaServicesTest, MicrophoneWithoutDeviceOrPermissionDoesNothing) {
  int ready = 0;
  permissions_.answer = false;
  app::MicrophoneService::setup([&](rt::media::Microphone&) { ++ready; }, true);
  loop_.runPending();
  EXPECT_EQ(ready, 0);
  devices_.hasMicrophone = false;
  app::MicrophoneService::setup([&](rt::media::Microphone&) { ++ready; }, false);
  EXPECT_EQ(ready, 0);
  EXPECT_FALSE(app::MicrophoneService::isAvailable());
}

TEST_F(MediaServicesTest, AnswerForAnEarlierBindingIsIgnored) {
  app::CameraService::setup(cameraReady(), true, failure());
  FakeDevices other;
  // Rebinds while the request is still pending. The permissions object stays the same, so only the
  // devices differ when the answer arrives, and neither callback may run.
  app::configureMediaServices(&other, &permissions_);
  loop_.runPending();
  EXPECT_EQ(ready_, 0);
  EXPECT_EQ(failed_, 0);
}

}  // namespace
