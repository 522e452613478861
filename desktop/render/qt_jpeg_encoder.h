#pragma once
// JPEG encoding with Qt's image writer. Needs a Qt application object (for the image
// format plugins), as the desktop program has.

#include "runtime/display/jpeg_encoder.h"

namespace desk {

class QtJpegEncoder final : public rt::display::JpegEncoder {
 public:
  rt::Result<std::string> encode(const rt::display::Image& picture, int quality) override;
};

}  // namespace desk
