#pragma once
// Picture files (JPEG and PNG) decoded with Qt's image readers into premultiplied ARGB.
// The size is read from the file's header first, so an oversized picture (a decompression
// bomb among them) is refused before any pixel is decoded. Needs a Qt application object
// (for the image format plugins), as the desktop program has.

#include "runtime/display/image_decoder.h"

namespace desk {

class QtImageDecoder final : public rt::display::ImageDecoder {
 public:
  rt::Result<rt::display::Image> decode(std::string_view bytes, int maxSide = 8192) override;
};

}  // namespace desk
