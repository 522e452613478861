/*
 * Shrinks a picture by area averaging. The share each source pixel has in each new pixel is worked
 * out once per column and once per row, and a new pixel then sums, over the block it covers, the
 * product of the two shares. Because the shares along an axis add up to 1, flat areas keep their
 * value.
 */
#include "app/web/picture_scaling.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace app::web {
namespace {

struct Tap {
  int source;
  double weight;
};

// For each of `outSize` new pixels, the source pixels under it and their share of its width.
std::vector<std::vector<Tap>> taps(int inSize, int outSize, double scale) {
  std::vector<std::vector<Tap>> out(static_cast<std::size_t>(outSize));
  for (int o = 0; o < outSize; ++o) {
    // Five source pixels at scale 0.5 give three new ones: output 1 spans 2 to 4 and takes half
    // from each of pixels 2 and 3, while output 2 starts at 4 and is cut at 5, so pixel 4 alone
    // fills it.
    const double from = o / scale;
    const double to = std::min(static_cast<double>(inSize), (o + 1) / scale);
    double total = 0;
    for (int s = static_cast<int>(std::floor(from)); s < inSize && s < to; ++s) {
      const double w = std::min<double>(s + 1, to) - std::max<double>(s, from);
      if (w <= 0) continue;
      out[static_cast<std::size_t>(o)].push_back({s, w});
      total += w;
    }
    // A span that rounding pushes past the source's end collects nothing; the last source pixel
    // then stands in, which also avoids dividing by zero.
    if (total <= 0) out[static_cast<std::size_t>(o)] = {{std::min(inSize - 1, static_cast<int>(from)), 1.0}};
    else
      for (auto& t : out[static_cast<std::size_t>(o)]) t.weight /= total;
  }
  return out;
}

}  // namespace

rt::display::Image scaledPicture(const rt::display::Image& picture, double scale) {
  // Written as a negation so that a NaN scale is caught too.
  if (picture.isNull() || !(scale > 0) || scale >= 1) return picture;
  rt::display::Image out;
  out.width = std::max(1, static_cast<int>(std::ceil(picture.width * scale)));
  out.height = std::max(1, static_cast<int>(std::ceil(picture.height * scale)));
  out.pixels.resize(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height));
  const auto across = taps(picture.width, out.width, scale);
  const auto down = taps(picture.height, out.height, scale);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      double sum[4] = {0, 0, 0, 0};
      for (const auto& ty : down[static_cast<std::size_t>(y)])
        for (const auto& tx : across[static_cast<std::size_t>(x)]) {
          const std::uint32_t p = picture.pixel(tx.source, ty.source);
          const double w = tx.weight * ty.weight;
          // All four bytes are averaged alike, so the channel order does not matter here.
          for (int c = 0; c < 4; ++c) sum[c] += w * static_cast<double>((p >> (8 * c)) & 0xffu);
        }
      std::uint32_t value = 0;
      for (int c = 0; c < 4; ++c)
        value |= static_cast<std::uint32_t>(std::lround(std::clamp(sum[c], 0.0, 255.0))) << (8 * c);
      out.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(out.width) + static_cast<std::size_t>(x)] = value;
    }
  }
  return out;
}

}  // namespace app::web
