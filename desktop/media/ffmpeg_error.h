#pragma once
// FFmpeg's error codes as the runtime's error values.

#include <string>

extern "C" {
#include <libavutil/error.h>
}

#include "runtime/core/result.h"

namespace desk::media {

inline rt::Error avError(const std::string& what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return rt::makeError(what + ": " + text);
}

}  // namespace desk::media
