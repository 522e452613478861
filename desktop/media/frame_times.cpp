/*
 * Appends one line per noted moment to a log file shared by the whole process, under a mutex so
 * that lines from different threads do not mix.
 */
#include "desktop/media/frame_times.h"

#include <cinttypes>
#include <cstdlib>

#include "desktop/media/frame_stamp.h"

namespace desk::media {

FrameTimes* FrameTimes::active() {
  // Set up once, even when threads arrive together; a later change of the variable has no effect.
  static FrameTimes* const times = []() -> FrameTimes* {
    const char* path = std::getenv("LUMO_MEASURE_FRAMES");
    if (!path || !*path) return nullptr;
    std::FILE* file = std::fopen(path, "a");
    return file ? new FrameTimes(file) : nullptr;  // lives as long as the process
  }();
  return times;
}

void FrameTimes::note(std::string_view moment, std::int64_t captureMs, std::int64_t atMs) {
  const std::lock_guard lock(mutex_);
  std::fprintf(file_, "%.*s %" PRId64 " %" PRId64 "\n", static_cast<int>(moment.size()), moment.data(), captureMs, atMs);
  // Flushed at each line, so lines already written survive a crash of the process.
  std::fflush(file_);
}

void FrameTimes::noteRead(std::string_view moment, std::int64_t captureMs, std::int64_t atMs) {
  // Handed on before the lock is taken, because note() locks the same mutex, which is not
  // recursive.
  if (captureMs >= 0) return note(moment, captureMs, atMs);
  const std::lock_guard lock(mutex_);
  std::fprintf(file_, "%.*s - %" PRId64 "\n", static_cast<int>(moment.size()), moment.data(), atMs);
  std::fflush(file_);
}

void FrameTimes::notePicture(std::string_view moment, const rt::display::Image& picture) {
  const std::int64_t now = wallClockMs();
  noteRead(moment, captureTimeOf(picture, now), now);
}

std::int64_t FrameTimes::captureTimeOf(const rt::display::Image& picture, std::int64_t nowMs) {
  const auto stamp = readFrameStamp(picture);
  return stamp ? stampedCaptureMs(*stamp, nowMs) : -1;
}

}  // namespace desk::media
