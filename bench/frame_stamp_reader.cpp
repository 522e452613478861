// Reads the capture-time stamp (desktop/media/frame_stamp.h) of each picture of a stream of
// binary PGM pictures on standard input, as `ffmpeg -f image2pipe -c:v pgm -` writes them,
// and prints one line per picture as it arrives: "<name> <capture ms> <system clock ms>",
// or "<name> - <system clock ms>" when its stamp cannot be read. Ends at the end of the
// input, or with a message at input that is no such picture.
// Usage: frame_stamp_reader [name]   (name: default "ffmpeg")

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/media/frame_stamp.h"

namespace {

constexpr int kMaxSide = 8192;

// The next header number, after white space; -1 at the end or on anything else.
int headerNumber(std::FILE* in) {
  int c = std::fgetc(in);
  while (c != EOF && std::isspace(c)) c = std::fgetc(in);
  if (c == EOF || !std::isdigit(c)) return -1;
  long value = 0;
  while (c != EOF && std::isdigit(c)) {
    value = value * 10 + (c - '0');
    if (value > kMaxSide) return -1;
    c = std::fgetc(in);
  }
  if (c == EOF || !std::isspace(c)) return -1;  // one white-space byte ends the number
  return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string name = argc > 1 ? argv[1] : "ffmpeg";
  std::vector<std::uint8_t> pixels;
  for (std::uint64_t count = 0;; ++count) {
    const int p = std::fgetc(stdin);
    if (p == EOF) return 0;
    if (p != 'P' || std::fgetc(stdin) != '5') {
      std::fprintf(stderr, "frame_stamp_reader: picture %" PRIu64 " is no binary PGM\n", count);
      return 1;
    }
    const int width = headerNumber(stdin), height = headerNumber(stdin), maxValue = headerNumber(stdin);
    if (width <= 0 || height <= 0 || maxValue <= 0 || maxValue > 255) {
      std::fprintf(stderr, "frame_stamp_reader: picture %" PRIu64 " has no 8-bit PGM header\n", count);
      return 1;
    }
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    if (std::fread(pixels.data(), 1, pixels.size(), stdin) != pixels.size()) {
      std::fprintf(stderr, "frame_stamp_reader: picture %" PRIu64 " ends early\n", count);
      return 1;
    }
    const std::int64_t now = desk::media::wallClockMs();
    const auto stamp = desk::media::readFrameStamp(desk::media::GreyPicture{pixels, width, height, width});
    if (stamp)
      std::printf("%s %" PRId64 " %" PRId64 "\n", name.c_str(), desk::media::stampedCaptureMs(*stamp, now), now);
    else
      std::printf("%s - %" PRId64 "\n", name.c_str(), now);
    std::fflush(stdout);
  }
}
