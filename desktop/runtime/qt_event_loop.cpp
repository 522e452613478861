#include "desktop/runtime/qt_event_loop.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <string>

#include "runtime/core/debug_output.h"

namespace desk {

QtEventLoop::QtEventLoop() {
  clock_.start();
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { runDueTasks(); });
}

rt::TimeMs QtEventLoop::now() const { return clock_.elapsed(); }

rt::TaskId QtEventLoop::callAt(rt::TimeMs due, std::function<void()> task) {
  // A past due time means "now", so a task posted by a running task never runs before
  // the tasks already due.
  due = std::max(due, now());
  const rt::TaskId id = nextId_++;
  tasks_.emplace(std::make_pair(due, id), std::move(task));
  dueOf_.emplace(id, due);
  armTimer();
  return id;
}

void QtEventLoop::cancel(rt::TaskId id) {
  const auto it = dueOf_.find(id);
  if (it == dueOf_.end()) return;
  tasks_.erase({it->second, id});
  dueOf_.erase(it);
  armTimer();
}

void QtEventLoop::runDueTasks() {
  // Only the tasks due when the timer fired run in this turn; those they post run in the
  // next one, so Qt's input and network events are never starved.
  const rt::TimeMs turn = now();
  std::vector<std::pair<rt::TimeMs, rt::TaskId>> due;
  for (const auto& entry : tasks_) {
    if (entry.first.first > turn) break;
    due.push_back(entry.first);
  }
  for (const auto& key : due) {
    const auto it = tasks_.find(key);
    if (it == tasks_.end()) continue;  // cancelled by an earlier task of this turn
    const auto task = std::move(it->second);
    tasks_.erase(it);
    dueOf_.erase(key.second);
    runGuarded(task);
  }
  armTimer();
}

void QtEventLoop::runGuarded(const std::function<void()>& task) {
  try {
    task();
  } catch (...) {
    reportUncaught(std::current_exception());
  }
}

namespace {
std::string describe(std::exception_ptr thrown) {
  try {
    std::rethrow_exception(thrown);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}
}  // namespace

void QtEventLoop::reportUncaught(std::exception_ptr thrown) {
  if (!onUncaughtError_) {
    rt::debugOut("uncaught error in an event-loop task: " + describe(thrown));
    return;
  }
  try {
    onUncaughtError_(thrown);
  } catch (...) {
    rt::debugOut("the uncaught-error handler threw while reporting: " + describe(thrown));
  }
}

void QtEventLoop::armTimer() {
  if (tasks_.empty()) {
    timer_.stop();
    return;
  }
  const rt::TimeMs wait = std::max<rt::TimeMs>(0, tasks_.begin()->first.first - now());
  // Beyond a QTimer's range the timer fires early, finds nothing due and re-arms.
  timer_.start(static_cast<int>(std::min<rt::TimeMs>(wait, INT_MAX)));
}

}  // namespace desk
