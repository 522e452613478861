#pragma once
// Hands work from a media thread to the event loop: post() may be called from any thread;
// the task runs on the loop, unless the handoff is gone by then. Create it on the loop's
// thread, and stop the threads that post before dropping it.

#include <functional>
#include <memory>

#include <QObject>

#include "runtime/core/event_loop.h"

namespace desk::media {

class LoopHandoff {
 public:
  explicit LoopHandoff(rt::EventLoop& loop);
  ~LoopHandoff();
  LoopHandoff(const LoopHandoff&) = delete;
  LoopHandoff& operator=(const LoopHandoff&) = delete;

  void post(std::function<void()> task) const;

 private:
  rt::EventLoop& loop_;
  // Lives on the loop's thread; Qt runs queued calls there and drops them when it is deleted.
  std::unique_ptr<QObject> context_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace desk::media
