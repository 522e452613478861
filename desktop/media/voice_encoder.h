#pragma once
// The path every microphone's sound takes before the stream, on the microphone's worker:
// the gain (50 leaves it as it is), the activity level, the silence gate (nothing is sent
// once the activity has stayed below the silence level for the silence timeout) and the
// Speex encoder, one 20 ms frame at a time.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "desktop/media/speex_codec.h"
#include "runtime/core/result.h"
#include "runtime/media/microphone.h"
#include "runtime/net/rtmp/flv_tag.h"

namespace desk::media {

class VoiceEncoder {
 public:
  // Takes one frame of kSpeexFrameSamples samples captured at `nowMs`; applies the gain in
  // place (for a loop-back) and gives the tag to send, or none while silent.
  rt::Result<std::optional<rt::rtmp::OwnedFlvTag>> process(std::vector<std::int16_t>& samples,
                                                           const rt::media::MicrophoneSettings& settings,
                                                           std::uint32_t nowMs);
  // 0-100 of the latest frame.
  double activity() const { return activity_; }

 private:
  std::unique_ptr<SpeexEncoder> encoder_;
  std::atomic<double> activity_{0};
  std::int64_t quietSinceMs_ = -1;
};

}  // namespace desk::media
