#pragma once
// One thread for a device's or a player's heavy work (drawing, encoding, decoding): jobs
// run in order, and an optional tick runs at a fixed period between them. The thread ends
// when the worker is dropped; jobs still queued then are dropped.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace desk::media {

class MediaWorker {
 public:
  MediaWorker();
  ~MediaWorker();
  MediaWorker(const MediaWorker&) = delete;
  MediaWorker& operator=(const MediaWorker&) = delete;

  void post(std::function<void()> job);
  // Jobs waiting to run; a caller that feeds faster than the thread works can shed load.
  std::size_t backlog() const;

  // Runs `tick` every `period` until stopTicking(); a tick that falls behind skips ahead
  // rather than catching up in a burst.
  void startTicking(std::chrono::milliseconds period, std::function<void()> tick);
  void setPeriod(std::chrono::milliseconds period);
  void stopTicking();

 private:
  void run();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::function<void()> tick_;
  std::chrono::milliseconds period_{100};
  std::chrono::steady_clock::time_point nextTick_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace desk::media
