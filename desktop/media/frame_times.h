#pragma once
// Measuring only: when the environment's LUMO_MEASURE_FRAMES names a file, the moments a
// stamped picture (desktop/media/frame_stamp.h) passes on its way are appended there, one
// line each: the moment's name, the capture time its stamp tells and the system clock then,
// both in ms ("painted 1766620800123 1766620800187"); a stamp that cannot be read gives
// "<moment> - <time>". The moments: "encoded" and "sent" (the camera pipeline: encoded,
// handed to the published stream), "arrived", "decoded", "queued" and "shown" (the stream
// player: its tag on the loop, decoded on the worker, back on the loop in the jitter buffer,
// handed to the screen when the buffer shows it), "rendered" and "painted" (the desktop's
// stage view: drawn into the frame, painted on the window). Unset, nothing is read or
// written: one test per picture. The lines never go to the debug output, so a
// transcript stays as it is. Any thread may note.

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string_view>

#include "runtime/display/image.h"

namespace desk::media {

class FrameTimes {
 public:
  // The process's log, or null when measuring is off (or its file cannot be opened).
  static FrameTimes* active();

  void note(std::string_view moment, std::int64_t captureMs, std::int64_t atMs);
  // Reads the picture's stamp and notes it at the time of the call.
  void notePicture(std::string_view moment, const rt::display::Image& picture);
  // A moment of a picture whose stamp was read earlier (its capture time, or -1 if unreadable).
  void noteRead(std::string_view moment, std::int64_t captureMs, std::int64_t atMs);
  // The capture time a picture's stamp tells at `nowMs`, or -1 when it cannot be read.
  static std::int64_t captureTimeOf(const rt::display::Image& picture, std::int64_t nowMs);

 private:
  explicit FrameTimes(std::FILE* file) : file_(file) {}
  std::mutex mutex_;
  std::FILE* file_;
};

}  // namespace desk::media
