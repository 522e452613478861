#pragma once
// FFmpeg's error codes as the runtime's error values, and its console chatter kept to errors.

#include <mutex>
#include <string>

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include "runtime/core/result.h"

namespace desk::media {

inline rt::Error avError(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return rt::makeError(what + ": " + text);
}

// Called before a codec opens: FFmpeg's own lines (encoder statistics and the like) go to
// stderr only when they report an error.
inline void keepFfmpegQuiet() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_ERROR); });
}

}  // namespace desk::media
