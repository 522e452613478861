/*
 * Turns the platform's front and back events into one flag, with a timer delaying the return to
 * the front.
 */
#include "app/startup/foreground_tracker.h"

namespace app {

ForegroundTracker::ForegroundTracker(rt::EventLoop& loop, rt::system::AppPlatform& platform, IPushNotification* push,
                                     std::function<void()> closeDiaWeb)
    : platform_(platform), push_(push), closeDiaWeb_(std::move(closeDiaWeb)), comeBack_(loop, FOREGROUND_DELAY_MS, 1) {
  comeBack_.onTick = [this] { setForeground(true); };
}

// The handler from start() captures this, so it is replaced before the object goes.
ForegroundTracker::~ForegroundTracker() { platform_.setForegroundHandler({}); }

void ForegroundTracker::start() {
  // Start-up counts as being in front at once, without the 500 ms wait.
  setForeground(true);
  platform_.setForegroundHandler([this](bool inFront) { onChange(inFront); });
}

void ForegroundTracker::onChange(bool inFront) {
  if (inFront) {
    comeBack_.reset();
    comeBack_.start();
    return;
  }
  comeBack_.reset();
  setForeground(false);
  if (closeDiaWeb_) closeDiaWeb_();
}

void ForegroundTracker::setForeground(bool inFront) {
  if (push_) push_->setForeground(inFront);
  isForeground_ = inFront;
}

}  // namespace app
