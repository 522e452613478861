#include "app/performer/image_upload.h"

#include <cmath>
#include <memory>

#include "app/performer/site_address.h"
#include "runtime/core/debug_output.h"
#include "runtime/text/base64.h"
#include "runtime/text/form_coding.h"

namespace app::performer {
namespace {

// Shorter periods would upload faster than a picture can be made and sent; such a
// record starts nothing.
constexpr double kShortestIntervalSeconds = 1;
// The scale comes from the media server; a picture larger than this on either side is
// not made (it would only cost memory, or all of it).
constexpr double kLargestSnapshotSide = 4096;

// The snapshot shows the performer: it never leaves over a plain connection, whatever
// address the media server names.
std::string secureAddressOrNothing(const std::string& url) {
  if (url.empty() || url.rfind("https://", 0) == 0) return url;
  rt::debugOut("idle snapshot: the upload address is not https, no upload in this stay");
  return {};
}

rt::TimeMs periodOf(double intervalSeconds) {
  if (!(intervalSeconds >= kShortestIntervalSeconds) || intervalSeconds > 24 * 60 * 60) return 0;
  return static_cast<rt::TimeMs>(intervalSeconds * 1000);
}

}  // namespace

ImageUpload::ImageUpload(Dependencies deps, std::string url, double scalePercent, double intervalSeconds)
    : deps_(deps),
      url_(secureAddressOrNothing(url)),
      scale_(scalePercent / 100),
      timer_(deps.loop, periodOf(intervalSeconds)) {
  timer_.onTick = [this] { tick(); };
  if (timer_.delay() == 0) rt::debugOut("idle snapshot: interval out of range, no upload in this stay");
}

ImageUpload::~ImageUpload() {
  for (const auto id : open_) deps_.client.cancel(id);
}

void ImageUpload::start() {
  if (url_.empty() || timer_.delay() == 0) return;
  if (!deps_.stay.isPerformerScreenShown() || !deps_.stay.isOnAir()) return;
  timer_.start();
}

void ImageUpload::stop() { timer_.stop(); }

void ImageUpload::timerByChangeStealth(bool stealth) {
  if (stealth)
    stop();
  else
    start();
}

void ImageUpload::tick() {
  if (!deps_.stay.isPerformerScreenShown() || !deps_.stay.isOnAir() || !deps_.stay.isConnected()) {
    stop();
    return;
  }
  const auto bounds = deps_.preview.previewBounds();
  const double width = std::floor(bounds.width * scale_);
  const double height = std::floor(bounds.height * scale_);
  // Written so that a NaN scale fails too.
  if (!(width >= 1 && height >= 1 && width <= kLargestSnapshotSide && height <= kLargestSnapshotSide)) {
    rt::debugOut("idle snapshot: no picture at this scale");
    return;
  }
  auto jpeg = deps_.encoder.encode(
      deps_.preview.drawPreview(static_cast<int>(width), static_cast<int>(height), scale_), JPEG_QUALITY);
  if (!jpeg) {
    rt::debugOut("idle snapshot not encoded: " + jpeg.error().describe());
    return;
  }
  upload(*jpeg);
}

void ImageUpload::upload(const std::string& jpeg) {
  const std::string fileName =
      std::string(IMAGE_FILE_PREFIX) + std::to_string(deps_.stay.performerCode()) + ".jpg";
  auto body = rt::text::encodeForm({{"imageFile", rt::text::base64Encode(jpeg)}, {"fileName", fileName}});
  auto request = rt::http::post(siteUrl(url_, "/" + std::string(UPLOAD_PHP_FILE)), "application/x-www-form-urlencoded",
                                std::move(body));
  const auto id = std::make_shared<rt::http::RequestId>(0);
  *id = deps_.client.send(std::move(request), [this, id](rt::Result<rt::http::Response>) { open_.erase(*id); });
  open_.insert(*id);
}

}  // namespace app::performer
