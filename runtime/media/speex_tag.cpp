#include "runtime/media/speex_tag.h"

namespace rt::media {
namespace {
// Sound format 11, rate field 0, 16-bit, mono: what the tag format prescribes for Speex.
// Players take any rate field for Speex (ffmpeg writes 1), so the parser does not insist.
constexpr unsigned char kSpeexHeader = 0xb2;
}  // namespace

Result<std::string_view> parseSpeexTag(std::string_view payload) {
  if (payload.empty()) return makeError("empty audio tag", 0);
  const int codec = static_cast<unsigned char>(payload[0]) >> 4;
  if (codec != kSpeexCodecId) return makeError("audio codec " + std::to_string(codec) + " is not Speex", 0);
  if (payload.size() == 1) return makeError("Speex tag without a frame", 1);
  if (payload.size() - 1 > kMaxSpeexFrameBytes) return makeError("Speex frame too long", 1);
  return payload.substr(1);
}

std::string buildSpeexTag(std::string_view frame) {
  std::string out(1, static_cast<char>(kSpeexHeader));
  out += frame;
  return out;
}

}  // namespace rt::media
