#pragma once
// The sound of a played stream through libavcodec: AAC, MP3, Nellymoser and Speex (by
// libspeex), one tag's frame at a time, out as interleaved 16-bit samples at the rate the
// codec decodes, mono or stereo (more channels are mixed down to two). Not thread-safe:
// one worker thread uses it.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/media/audio_tag.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwrContext;

namespace desk::media {

struct DecodedSound {
  int sampleRate = 0;
  int channels = 0;
  std::vector<std::int16_t> samples;  // interleaved; samples.size() / channels per channel

  std::int64_t frames() const { return channels ? static_cast<std::int64_t>(samples.size()) / channels : 0; }
};

class SoundDecoder {
 public:
  // A decoder for the format, rate and channels of a tag; AAC's come from its configuration
  // (`aacConfig`, the sequence header's data), which it needs.
  static rt::Result<std::unique_ptr<SoundDecoder>> open(rt::media::SoundFormat format, int sampleRate, int channels,
                                                         std::string_view aacConfig = {});
  ~SoundDecoder();

  // The samples of one encoded frame (none while the codec holds them back).
  rt::Result<DecodedSound> decode(std::string_view frame);

 private:
  SoundDecoder() = default;
  rt::Status convert(DecodedSound& out);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwrContext* converter_ = nullptr;
  // What the converter was set up for.
  int inFormat_ = -1, inRate_ = 0, inChannels_ = 0;
};

}  // namespace desk::media
