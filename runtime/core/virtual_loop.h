#pragma once
// An event loop whose clock moves only when a test says so. Tasks run in due order
// (then in order of scheduling), so a 60 s timer is tested without waiting.

#include <cstddef>
#include <functional>
#include <map>
#include <utility>

#include "runtime/core/event_loop.h"

namespace rt {

class VirtualLoop final : public EventLoop {
 public:
  explicit VirtualLoop(TimeMs start = 0) : now_(start) {}

  TimeMs now() const override { return now_; }
  TaskId callAt(TimeMs due, std::function<void()> task) override;
  void cancel(TaskId id) override;

  // Moves the clock forward by `ms`, running each task due on the way at its own time.
  // Returns the number of tasks run.
  std::size_t advance(TimeMs ms);
  // Runs the tasks already due (including those they post for now). Returns how many ran.
  std::size_t runPending();
  std::size_t pendingCount() const { return tasks_.size(); }

  // A runaway test (a task that posts itself forever) stops after this many tasks per call.
  static constexpr std::size_t kMaxTasksPerCall = 1'000'000;

 private:
  std::size_t runUntil(TimeMs limit);

  TimeMs now_;
  TaskId nextId_ = 1;
  // Keyed by (due, id): ids grow, so equal due times keep their scheduling order.
  std::map<std::pair<TimeMs, TaskId>, std::function<void()>> tasks_;
  std::map<TaskId, TimeMs> dueOf_;
};

}  // namespace rt
