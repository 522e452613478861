/*
 * Keeps tasks in two maps that change together: one ordered by due time and id for running, one by
 * id so that cancel can find the due time. advance and runPending share runUntil, which steps the
 * clock to each task's time.
 */
#include "runtime/core/virtual_loop.h"

#include <cstdio>
#include <cstdlib>

namespace rt {

TaskId VirtualLoop::callAt(TimeMs due, std::function<void()> task) {
  // A past due time becomes now, so running the task does not set the clock back.
  if (due < now_) due = now_;
  const TaskId id = nextId_++;
  tasks_.emplace(std::make_pair(due, id), std::move(task));
  dueOf_.emplace(id, due);
  return id;
}

void VirtualLoop::cancel(TaskId id) {
  auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  tasks_.erase({it->second, id});
  dueOf_.erase(it);
}

std::size_t VirtualLoop::advance(TimeMs ms) {
  const TimeMs limit = now_ + (ms > 0 ? ms : 0);
  const std::size_t ran = runUntil(limit);
  now_ = limit;
  return ran;
}

std::size_t VirtualLoop::runPending() { return runUntil(now_); }

std::size_t VirtualLoop::runUntil(TimeMs limit) {
  std::size_t ran = 0;
  while (!tasks_.empty()) {
    auto first = tasks_.begin();
    if (first->first.first > limit) break;
    if (ran >= kMaxTasksPerCall) {
      std::fprintf(stderr, "VirtualLoop: more than %zu tasks in one call; a task reschedules itself forever\n",
                   kMaxTasksPerCall);
      std::abort();
    }
    now_ = first->first.first;
    // The task leaves both maps before it runs, so it may schedule others or cancel its own id
    // without touching a live entry.
    auto task = std::move(first->second);
    dueOf_.erase(first->first.second);
    tasks_.erase(first);
    task();
    ++ran;
  }
  return ran;
}

}  // namespace rt
