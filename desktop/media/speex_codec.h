#pragma once
// Speex wideband (16 kHz mono, 20 ms frames of 320 samples) encoded by libspeex through
// libavcodec, one frame per packet as the tag format carries it; played streams decode it
// with the other codecs (sound_decoder.h). Not thread-safe: one worker thread uses it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/core/result.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;

namespace desk::media {

class SpeexEncoder {
 public:
  static rt::Result<std::unique_ptr<SpeexEncoder>> open();
  ~SpeexEncoder();
  // One frame of kSpeexFrameSamples samples; the encoded frame (empty while the codec holds it).
  rt::Result<std::string> encode(const std::vector<std::int16_t>& samples);

 private:
  SpeexEncoder() = default;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  std::int64_t pts_ = 0;
};

}  // namespace desk::media
