#pragma once
// An in-memory platform for unit tests: the test raises launch events and foreground
// changes (delivered through the event loop like a real platform's) and reads what the
// app asked of the device (keep awake, links opened in the browser).

#include <deque>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/system/app_platform.h"

namespace testing_support {

class FakeAppPlatform final : public rt::system::AppPlatform {
 public:
  explicit FakeAppPlatform(rt::EventLoop& loop) : loop_(loop) {}

  void setLaunchHandler(rt::system::LaunchHandler handler) override {
    launchHandler_ = std::move(handler);
    if (launchHandler_) deliverWaiting();
  }
  void setForegroundHandler(rt::system::ForegroundHandler handler) override { foregroundHandler_ = std::move(handler); }
  bool inFront() const override { return inFront_; }
  void keepAwake(bool awake) override { awake_.push_back(awake); }
  void openInBrowser(std::string_view address) override { opened_.emplace_back(address); }

  // A launch event with these arguments, on the loop (waits while nobody listens).
  void launch(std::vector<std::string> arguments) {
    waiting_.push_back(std::move(arguments));
    if (launchHandler_) deliverWaiting();
  }
  // The app goes to the background (false) or comes back (true), on the loop.
  void setInFront(bool inFront) {
    inFront_ = inFront;
    loop_.post([this, inFront] {
      if (foregroundHandler_) foregroundHandler_(inFront);
    });
  }

  bool listensForLaunches() const { return static_cast<bool>(launchHandler_); }
  bool listensForForeground() const { return static_cast<bool>(foregroundHandler_); }
  const std::vector<bool>& keepAwakeCalls() const { return awake_; }
  const std::vector<std::string>& opened() const { return opened_; }

 private:
  void deliverWaiting() {
    while (!waiting_.empty()) {
      loop_.post([this, arguments = std::move(waiting_.front())] {
        if (launchHandler_) launchHandler_(arguments);
      });
      waiting_.pop_front();
    }
  }

  rt::EventLoop& loop_;
  rt::system::LaunchHandler launchHandler_;
  rt::system::ForegroundHandler foregroundHandler_;
  std::deque<std::vector<std::string>> waiting_;
  bool inFront_ = true;
  std::vector<bool> awake_;
  std::vector<std::string> opened_;
};

}  // namespace testing_support
