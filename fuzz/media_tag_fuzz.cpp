// The media tag readers fed arbitrary bytes as a played stream's audio and video tags:
// the H.264 tag header, configuration record and NAL unit lengths, Annex B splitting, the
// Speex tag and the other publishers' audio tags (AAC configuration included). What they
// accept must survive being written again by our builders.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/media/audio_tag.h"
#include "runtime/media/avc_tag.h"
#include "runtime/media/speex_tag.h"

namespace {

void check(bool condition) {
  if (!condition) std::abort();
}

void video(std::string_view payload) {
  auto tag = rt::media::parseAvcVideoTag(payload);
  if (!tag) return;
  if (tag->packetType == rt::media::AvcPacketType::SequenceHeader) {
    auto config = rt::media::parseAvcConfig(tag->data);
    if (!config) return;
    auto rebuilt = rt::media::buildAvcSequenceHeader(config->sps, config->pps);
    if (!rebuilt) return;  // an SPS too short to name its profile
    auto again = rt::media::parseAvcConfig(rt::media::parseAvcVideoTag(*rebuilt)->data);
    check(again && again->sps == config->sps && again->pps == config->pps);
    return;
  }
  for (int lengthSize : {1, 2, 4}) {
    auto units = rt::media::splitNalUnits(tag->data, lengthSize);
    if (!units) continue;
    const std::string rebuilt = rt::media::buildAvcNaluTag(tag->keyFrame, tag->compositionTime, *units);
    auto again = rt::media::splitNalUnits(rt::media::parseAvcVideoTag(rebuilt)->data, 4);
    check(again && *again == *units);
  }
  for (auto unit : rt::media::splitAnnexB(tag->data)) check(!unit.empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view payload(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 2) {
    if (auto tag = rt::media::parseAudioTag(payload))
      check(!tag->data.empty() && tag->data.size() < payload.size() && tag->sampleRate > 0 && tag->channels >= 0);
  } else if (data[0] & 1) {
    if (auto frame = rt::media::parseSpeexTag(payload)) check(!frame->empty() && frame->size() < payload.size());
  } else {
    video(payload);
  }
  return 0;
}
