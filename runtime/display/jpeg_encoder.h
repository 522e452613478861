#pragma once
// JPEG encoding of a picture, with the platform's quality setting (0 to 100).

#include <string>

#include "runtime/core/result.h"
#include "runtime/display/image.h"

namespace rt::display {

class JpegEncoder {
 public:
  virtual ~JpegEncoder() = default;
  // The JPEG file's bytes; an empty picture or a quality outside 0..100 is an error.
  virtual Result<std::string> encode(const Image& picture, int quality) = 0;
};

}  // namespace rt::display
