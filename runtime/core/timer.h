#pragma once
// One-shot and repeating timers in the platform's shape: a delay, a repeat count
// (0 repeats forever), start/stop/reset, and a tick handler run on the event loop.

#include <functional>

#include "runtime/core/event_loop.h"

namespace rt {

class Timer {
 public:
  Timer(EventLoop& loop, TimeMs delay, int repeatCount = 0);
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Called on every tick; after the last tick of a counted timer `onComplete` follows.
  std::function<void()> onTick;
  std::function<void()> onComplete;

  void start();  // no effect while running
  void stop();   // keeps the count of ticks so far
  void reset();  // stops and sets the count back to 0

  bool running() const { return pending_ != 0; }
  int currentCount() const { return count_; }
  TimeMs delay() const { return delay_; }
  void setDelay(TimeMs delay) { delay_ = delay; }
  int repeatCount() const { return repeatCount_; }

 private:
  void schedule();
  void fire();

  EventLoop& loop_;
  TimeMs delay_;
  int repeatCount_;
  int count_ = 0;
  TaskId pending_ = 0;
};

}  // namespace rt
