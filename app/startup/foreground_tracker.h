#pragma once
// Whether the app is in front. start() (from startApplication) sets the flag and begins
// listening to the platform: going to the background clears the flag at once and closes
// the diamond page; coming back sets it again 500 ms later. Every setting of the flag tells
// the push service first (when there is one), then stores it.
//
// Going to the background also stops a return still counting down, so the flag never
// turns true while the app is behind.

#include <functional>

#include "app/platform/ipush_notification.h"
#include "runtime/core/timer.h"
#include "runtime/system/app_platform.h"

namespace app {

class ForegroundTracker {
 public:
  static constexpr rt::TimeMs FOREGROUND_DELAY_MS = 500;

  // `push` may be null.
  ForegroundTracker(rt::EventLoop& loop, rt::system::AppPlatform& platform, IPushNotification* push,
                    std::function<void()> closeDiaWeb);
  ~ForegroundTracker();
  ForegroundTracker(const ForegroundTracker&) = delete;
  ForegroundTracker& operator=(const ForegroundTracker&) = delete;

  void start();
  bool isForeground() const { return isForeground_; }

 private:
  void setForeground(bool inFront);
  void onChange(bool inFront);

  rt::system::AppPlatform& platform_;
  IPushNotification* push_;
  std::function<void()> closeDiaWeb_;
  rt::Timer comeBack_;
  bool isForeground_ = false;
};

}  // namespace app
