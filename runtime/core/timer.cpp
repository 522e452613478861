#include "runtime/core/timer.h"

namespace rt {

Timer::Timer(EventLoop& loop, TimeMs delay, int repeatCount)
    : loop_(loop), delay_(delay), repeatCount_(repeatCount) {}

Timer::~Timer() { stop(); }

void Timer::start() {
  if (running()) return;
  if (repeatCount_ > 0 && count_ >= repeatCount_) return;
  schedule();
}

void Timer::stop() {
  if (pending_ != 0) loop_.cancel(pending_);
  pending_ = 0;
}

void Timer::reset() {
  stop();
  count_ = 0;
}

void Timer::schedule() {
  pending_ = loop_.callAfter(delay_, [this] { fire(); });
}

void Timer::fire() {
  pending_ = 0;
  ++count_;
  const bool last = repeatCount_ > 0 && count_ >= repeatCount_;
  if (!last) schedule();
  // Handlers may stop, reset or even restart this timer; the schedule above is
  // cancelled by stop() in that case, so the order here is safe.
  if (onTick) onTick();
  if (last && onComplete) onComplete();
}

}  // namespace rt
