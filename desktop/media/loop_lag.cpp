/*
 * Measures how late the event loop runs a repeating timer. Each timeout passes the elapsed time to
 * tick(), which folds it into the current window, and a finished window becomes one line appended
 * to the file.
 */
#include "desktop/media/loop_lag.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace desk::media {

std::optional<LoopLagSecond> LoopLagWindow::tick(std::int64_t nowMs) {
  // After a tick at 100, one at 150 is 40 ms late. The first tick of a window is recorded even
  // when on time, so longestAtMs is set.
  if (const std::int64_t late = nowMs - lastTick_ - kTickMs; late > current_.longestLateMs || current_.ticks == 0) {
    current_.longestLateMs = std::max<std::int64_t>(late, 0);
    current_.longestAtMs = nowMs;
  }
  ++current_.ticks;
  lastTick_ = nowMs;
  if (nowMs - windowStart_ < kWindowMs) return std::nullopt;
  const LoopLagSecond done = current_;
  current_ = {};
  // Starts from this tick, so a long stall leaves no run of empty windows behind.
  windowStart_ = nowMs;
  return done;
}

void startLoopLagProbe() {
  const char* path = std::getenv("LUMO_MEASURE_LOOP");
  if (!path || !*path) return;
  std::FILE* file = std::fopen(path, "a");
  if (!file) return;
  auto* timer = new QTimer(QCoreApplication::instance());  // lives as long as the application
  timer->setTimerType(Qt::PreciseTimer);
  timer->setInterval(static_cast<int>(LoopLagWindow::kTickMs));
  QElapsedTimer clock;
  clock.start();
  auto window = std::make_shared<LoopLagWindow>(0);
  QObject::connect(timer, &QTimer::timeout, [file, clock, window] {
    const std::int64_t now = clock.elapsed();
    const auto second = window->tick(now);
    if (!second) return;
    const std::int64_t wallMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The last value moves the tick's time onto the system clock: now 1000, tick at 960, gives
    // wallMs - 40.
    std::fprintf(file, "%" PRId64 " %" PRId64 " %d %" PRId64 "\n", wallMs, second->longestLateMs, second->ticks,
                 wallMs - (now - second->longestAtMs));
    std::fflush(file);
  });
  timer->start();
}

}  // namespace desk::media
