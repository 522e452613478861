#pragma once
// The photo a page asks for: the user picks a picture from the photo library (asked for
// with its permission), it is scaled so that its longer side is at most MAX_IMAGE_SIXE
// pixels, encoded as JPEG (quality 90) and Base64, and handed to the page as the address
// "javascript:viewImage('<percent-encoded Base64>')" through the result callback.
// A cancelled picker or a refused permission does nothing; a file that cannot be read or
// decoded goes to the global error handler.

#include <functional>
#include <memory>
#include <string>

#include "runtime/display/image_decoder.h"
#include "runtime/display/jpeg_encoder.h"
#include "runtime/media/photo_library.h"

namespace app::web {

class Base64ImageUploader {
 public:
  static constexpr int MAX_IMAGE_SIXE = 640;
  static constexpr int JPEG_QUALITY = 90;

  // `decoder` and `encoder` must outlive the uploader.
  Base64ImageUploader(rt::display::ImageDecoder& decoder, rt::display::JpegEncoder& encoder,
                      std::function<void(const std::string& address)> result);
  ~Base64ImageUploader();
  Base64ImageUploader(const Base64ImageUploader&) = delete;
  Base64ImageUploader& operator=(const Base64ImageUploader&) = delete;

  // Obtains the photo library (CameraRollService, with a permission request) and opens
  // its picker.
  void browseForImage();

  // The scale for a picture of `width` x `height`: 1, or MAX_IMAGE_SIXE over the longer side.
  static double scaleFor(int width, int height);

 private:
  void onPicked(rt::Result<rt::media::PickedPhoto> photo);

  rt::display::ImageDecoder& decoder_;
  rt::display::JpegEncoder& encoder_;
  std::function<void(const std::string&)> result_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::web
