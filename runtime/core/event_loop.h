#pragma once
// The single thread the app runs on. Everything (input, timers, network completions)
// is a task on this loop, handled one at a time in order of due time, then arrival.

#include <cstdint>
#include <functional>

namespace rt {

using TimeMs = std::int64_t;  // milliseconds on a monotonic clock
using TaskId = std::uint64_t;

class EventLoop {
 public:
  virtual ~EventLoop() = default;

  virtual TimeMs now() const = 0;
  // Runs `task` once at `due` (or as soon as possible when it is already past).
  virtual TaskId callAt(TimeMs due, std::function<void()> task) = 0;
  // Forgets a task that has not run yet; unknown or finished ids are ignored.
  virtual void cancel(TaskId id) = 0;

  TaskId callAfter(TimeMs delay, std::function<void()> task) {
    return callAt(now() + (delay > 0 ? delay : 0), std::move(task));
  }
  TaskId post(std::function<void()> task) { return callAt(now(), std::move(task)); }
};

}  // namespace rt
