#pragma once
// The idle snapshot upload: while the performer is on air and alone, every interval a
// snapshot of her camera preview, scaled, is encoded as JPEG (quality 75) and POSTed as
// a form (imageFile: the Base64 text of the bytes, one line; fileName: "up-<code>.jpg")
// to <url>/imageUpload.php. The answer is not read; failures are neither shown nor
// retried, the next tick uploads a new picture.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "app/performer/performer_stay_state.h"
#include "app/performer/snapshot_source.h"
#include "runtime/core/timer.h"
#include "runtime/display/jpeg_encoder.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

class ImageUpload {
 public:
  static constexpr std::string_view UPLOAD_PHP_FILE = "imageUpload.php";
  static constexpr std::string_view IMAGE_FILE_PREFIX = "up-";
  static constexpr int JPEG_QUALITY = 75;

  struct Dependencies {
    rt::EventLoop& loop;
    rt::http::Client& client;
    const PerformerStayState& stay;
    SnapshotSource& preview;
    rt::display::JpegEncoder& encoder;
  };

  // `url` is the registration record's idleImageUploadURL, `scalePercent` its
  // idleImageUploadScale and `intervalSeconds` its idleImageUploadInterval. Stopped at
  // creation; everything in `deps` must outlive this object.
  ImageUpload(Dependencies deps, std::string url, double scalePercent, double intervalSeconds);
  ~ImageUpload();
  ImageUpload(const ImageUpload&) = delete;
  ImageUpload& operator=(const ImageUpload&) = delete;

  // Starts the timer when the address is set and is https, the interval is at least one
  // second, the performer screen is shown and she is on air; otherwise does nothing.
  void start();
  void stop();
  // true stops the timer, false calls start().
  void timerByChangeStealth(bool stealth);
  bool running() const { return timer_.running(); }

 private:
  void tick();
  void upload(const std::string& jpeg);

  Dependencies deps_;
  std::string url_;
  double scale_;
  rt::Timer timer_;
  std::set<rt::http::RequestId> open_;
};

}  // namespace app::performer
