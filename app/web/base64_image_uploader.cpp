/*
 * Runs a photo request as a chain of callbacks: the library is obtained, its picker answers, then
 * onPicked decodes, scales, encodes and delivers in one pass. The asynchronous steps share a flag
 * with the uploader and stop once it is destroyed. A failure in onPicked is reported and ends the
 * pass before result_ is called.
 */
#include "app/web/base64_image_uploader.h"

#include <algorithm>

#include "app/utils/external_logger.h"
#include "app/utils/global_error.h"
#include "app/utils/media/camera_roll_service.h"
#include "app/web/picture_scaling.h"
#include "runtime/text/base64.h"
#include "runtime/text/percent_coding.h"

namespace app::web {

Base64ImageUploader::Base64ImageUploader(rt::display::ImageDecoder& decoder, rt::display::JpegEncoder& encoder,
                                         std::function<void(const std::string&)> result)
    : decoder_(decoder), encoder_(encoder), result_(std::move(result)) {}

// The callbacks hold their own reference to the flag, so they can still read it after the uploader
// is gone.
Base64ImageUploader::~Base64ImageUploader() { *alive_ = false; }

double Base64ImageUploader::scaleFor(int width, int height) {
  const int longest = std::max(width, height);
  // Never enlarges: 1280 x 960 gives 640 / 1280 = 0.5, while 600 x 400 gives 1. Without the cast
  // the integer division would give 0.
  return longest > MAX_IMAGE_SIXE ? static_cast<double>(MAX_IMAGE_SIXE) / longest : 1.0;
}

void Base64ImageUploader::browseForImage() {
  CameraRollService::setup(
      [this, alive = alive_](rt::media::PhotoLibrary& library) {
        if (!*alive) return;
        library.browseForImage(
            [this, alive](rt::Result<rt::media::PickedPhoto> photo) {
              if (*alive) onPicked(std::move(photo));
            },
            {});
      },
      true);
}

void Base64ImageUploader::onPicked(rt::Result<rt::media::PickedPhoto> photo) {
  if (!photo) return reportToGlobalErrorHandler(photo.error());
  auto picture = decoder_.decode(photo->bytes);
  if (!picture) return reportToGlobalErrorHandler(picture.error());
  const double scale = scaleFor(picture->width, picture->height);
  const rt::display::Image scaled = scaledPicture(*picture, scale);
  auto jpeg = encoder_.encode(scaled, JPEG_QUALITY);
  if (!jpeg) return reportToGlobalErrorHandler(jpeg.error());
  ExternalLogger::log("upload image: " + photo->name + " " + std::to_string(scaled.width) + "x" +
                      std::to_string(scaled.height));
  // Base64 holds no quote character, so it cannot end the script's string early; its = padding
  // becomes %3D.
  const std::string encoded = rt::text::percentEncode(rt::text::base64Encode(*jpeg), rt::text::PercentSet::Escape);
  result_("javascript:viewImage('" + encoded + "')");
}

}  // namespace app::web
