/*
 * Runs queued jobs and an optional tick on one owned thread. Callers change the shared state under
 * mutex_ and signal wake_; run() releases that lock around each job or tick, so these may call
 * post() themselves.
 */
#include "desktop/media/media_worker.h"

namespace desk::media {

MediaWorker::MediaWorker() : thread_([this] { run(); }) {}

MediaWorker::~MediaWorker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void MediaWorker::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_all();
}

std::size_t MediaWorker::backlog() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

void MediaWorker::startTicking(std::chrono::milliseconds period, std::function<void()> tick) {
  {
    std::lock_guard lock(mutex_);
    tick_ = std::move(tick);
    period_ = period;
    nextTick_ = std::chrono::steady_clock::now();
  }
  wake_.notify_all();
}

void MediaWorker::setPeriod(std::chrono::milliseconds period) {
  std::lock_guard lock(mutex_);
  // The tick already scheduled keeps its time; the new period counts from there.
  period_ = period;
}

void MediaWorker::stopTicking() {
  std::lock_guard lock(mutex_);
  tick_ = nullptr;
}

void MediaWorker::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Jobs go first, so a tick waits until the queue is empty.
    if (!jobs_.empty()) {
      auto job = std::move(jobs_.front());
      jobs_.pop_front();
      lock.unlock();
      job();
      lock.lock();
      continue;
    }
    if (tick_) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= nextTick_) {
        // With period 100 and a tick due at 1000: run at 1030, the next is 1100; run at 1250, it
        // is 1350.
        nextTick_ += period_;
        if (nextTick_ < now) nextTick_ = now + period_;
        auto tick = tick_;
        lock.unlock();
        tick();
        lock.lock();
        continue;
      }
      wake_.wait_until(lock, nextTick_);
    } else {
      wake_.wait(lock);
    }
  }
}

}  // namespace desk::media
