#include "desktop/media/loop_handoff.h"

namespace desk::media {

LoopHandoff::LoopHandoff(rt::EventLoop& loop) : loop_(loop), context_(std::make_unique<QObject>()) {}

LoopHandoff::~LoopHandoff() { *alive_ = false; }

void LoopHandoff::post(std::function<void()> task) const {
  std::weak_ptr<bool> alive = alive_;
  rt::EventLoop* loop = &loop_;
  QMetaObject::invokeMethod(
      context_.get(),
      [loop, alive, task = std::move(task)]() mutable {
        if (!alive.lock()) return;
        // Through the loop, so the task runs in its order and under its error guard.
        loop->post([alive, task = std::move(task)] {
          if (alive.lock()) task();
        });
      },
      Qt::QueuedConnection);
}

}  // namespace desk::media
