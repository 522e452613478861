/*
 * Fetches pictures over HTTP, decodes them and puts them scaled and centred into a holder element.
 * loadMC() notes its requests in loads_, so that cancel(), also run by the destructor, can
 * withdraw those whose callbacks capture this object and the holder.
 */
#include "app/performer/live_util.h"

#include "runtime/core/debug_output.h"
#include "runtime/display/bitmap.h"

namespace app::performer {

namespace {
constexpr const char* kPicture = "picture";
constexpr int kMaxSide = 2048;
}  // namespace

// Multiplies in long long before dividing: 1280 x 960 in a 640 x 480 box gives a width of 1280 *
// 480 / 960 = 640, and 800 x 300, too wide only, becomes 640 x 240. A picture that already fits is
// not enlarged, and sizes of 0 or less return before a division.
PictSize setPictSize(int w, int h, int W, int H) {
  const auto byHeight = [&] { return PictSize{static_cast<int>(static_cast<long long>(w) * H / h), H}; };
  const auto byWidth = [&] { return PictSize{W, static_cast<int>(static_cast<long long>(h) * W / w)}; };
  if (w <= 0 || h <= 0) return {w, h};
  if (w > W && h > H) {
    if (W < H) return byWidth();
    if (H < W) return byHeight();
    return h > w ? byHeight() : w > h ? byWidth() : PictSize{W, H};
  }
  if (w <= W && h <= H) return {w, h};
  if (h > H) return byHeight();
  return byWidth();
}

LiveUtil::~LiveUtil() { cancel(); }

void LiveUtil::cancel() {
  for (const auto& [id, holder] : loads_) http_.cancel(id);
  loads_.clear();
}

void LiveUtil::loadMC(const std::string& address, rt::display::Element& holder, double boxW, double boxH, bool replace) {
  // Without a "-" find() gives npos and the whole address is the prefix.
  const std::string prefix = address.substr(0, address.find('-'));
  if (auto it = prefixes_.find(&holder); it != prefixes_.end() && it->second == prefix) {
    if (!replace) return;
    if (auto* old = holder.find(kPicture)) holder.removeChild(*old);
  }
  prefixes_[&holder] = prefix;
  const auto id = http_.send(rt::http::get(address), [this, &holder, address, boxW, boxH](rt::Result<rt::http::Response> answer) {
    std::erase_if(loads_, [&holder](const auto& load) { return load.second == &holder; });
    if (!answer || answer->status != 200) return rt::debugOut("picture not loaded: " + address);
    auto image = decoder_.decode(answer->body, kMaxSide);
    if (!image) return rt::debugOut("picture not decoded: " + address + ": " + image.error().describe());
    const auto size = setPictSize(image->width, image->height, static_cast<int>(boxW), static_cast<int>(boxH));
    if (auto* old = holder.find(kPicture)) holder.removeChild(*old);
    auto picture = rt::display::Bitmap::create(kPicture, std::make_shared<const rt::display::Image>(std::move(*image)));
    picture->setWidth(size.width);
    picture->setHeight(size.height);
    // Half the spare room goes on each side: 240 high in a 480 box starts at 120.
    picture->setPosition((boxW - size.width) / 2, (boxH - size.height) / 2);
    holder.addChild(picture);
    if (auto* placeholder = holder.find("noImage_mc")) placeholder->setVisible(false);
  });
  loads_[id] = &holder;
}

}  // namespace app::performer
