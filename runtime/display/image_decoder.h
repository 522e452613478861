#pragma once
// Decoding a picture file's bytes (JPEG, PNG, ...) into pixels, with the platform's codecs.

#include <string_view>

#include "runtime/core/result.h"
#include "runtime/display/image.h"

namespace rt::display {

class ImageDecoder {
 public:
  virtual ~ImageDecoder() = default;
  // The picture, or an error for bytes that are no picture or one over `maxSide` pixels a side.
  virtual Result<Image> decode(std::string_view bytes, int maxSide = 8192) = 0;
};

}  // namespace rt::display
