#pragma once
// rt::EventLoop on the Qt event loop of the thread that creates it. Tasks run in order of
// due time, then arrival, between Qt's own events; a task that throws stops at the loop
// boundary and goes to the uncaught-error handler instead of unwinding through Qt.

#include <exception>
#include <functional>
#include <map>
#include <string_view>
#include <utility>
#include <vector>

#include <QElapsedTimer>
#include <QTimer>

#include "runtime/core/event_loop.h"

namespace desk {

class QtEventLoop final : public rt::EventLoop {
 public:
  // Gets the thrown value itself, so the remote log can name its type.
  using UncaughtErrorHandler = std::function<void(std::exception_ptr thrown)>;

  QtEventLoop();
  QtEventLoop(const QtEventLoop&) = delete;
  QtEventLoop& operator=(const QtEventLoop&) = delete;

  // Milliseconds since this loop was created.
  rt::TimeMs now() const override;
  rt::TaskId callAt(rt::TimeMs due, std::function<void()> task) override;
  void cancel(rt::TaskId id) override;

  // Receives every exception a task lets escape; without a handler a description of it
  // goes to the debug output.
  void setUncaughtErrorHandler(UncaughtErrorHandler handler) { onUncaughtError_ = std::move(handler); }

 private:
  void runDueTasks();
  void runGuarded(const std::function<void()>& task);
  void reportUncaught(std::exception_ptr thrown);
  void armTimer();

  QElapsedTimer clock_;
  QTimer timer_;
  rt::TaskId nextId_ = 1;
  // Keyed by (due, id): ids grow, so equal due times keep their order of arrival.
  std::map<std::pair<rt::TimeMs, rt::TaskId>, std::function<void()>> tasks_;
  std::map<rt::TaskId, rt::TimeMs> dueOf_;
  UncaughtErrorHandler onUncaughtError_;
};

}  // namespace desk
