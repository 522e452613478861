/*
 * Turns raw samples into an audio tag in one pass: scale and clip them, measure their loudness,
 * decide whether silence holds the frame back, then encode. The silence timer and the encoder
 * carry over between calls, so frames must come in order.
 */
#include "desktop/media/voice_encoder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "runtime/media/speex_tag.h"

namespace desk::media {
namespace {
constexpr double kFullScaleSineRms = 32767 / std::numbers::sqrt2;  // activity 100
}  // namespace

rt::Result<std::optional<rt::rtmp::OwnedFlvTag>> VoiceEncoder::process(std::vector<std::int16_t>& samples,
                                                                       const rt::media::MicrophoneSettings& settings,
                                                                       std::uint32_t nowMs) {
  const double factor = settings.gain / 50.0;
  double energy = 0;
  for (auto& sample : samples) {
    // Clipping keeps the cast in range: at gain 100 the factor is 2, and 20000 becomes 32767
    // instead of 40000.
    const double v = std::clamp(sample * factor, -32768.0, 32767.0);
    sample = static_cast<std::int16_t>(v);
    energy += v * v;
  }
  const double activity =
      samples.empty() ? 0 : std::min(100.0, 100 * std::sqrt(energy / static_cast<double>(samples.size())) / kFullScaleSineRms);
  activity_ = activity;
  // Quiet frames still go out until the timeout: quiet from 5000 with a timeout of 2000 shuts the
  // gate at 7000, and one loud enough frame opens it again.
  if (settings.silenceLevel <= 0 || activity >= settings.silenceLevel) quietSinceMs_ = -1;
  else if (quietSinceMs_ < 0) quietSinceMs_ = nowMs;
  if (quietSinceMs_ >= 0 && nowMs - quietSinceMs_ >= settings.silenceTimeoutMs) return std::optional<rt::rtmp::OwnedFlvTag>{};

  // Opened by the first frame that passes the gate; after a failed open, the next such frame tries
  // again.
  if (!encoder_) {
    auto opened = SpeexEncoder::open();
    if (!opened) return opened.error();
    encoder_ = std::move(*opened);
  }
  auto frame = encoder_->encode(samples);
  if (!frame) return frame.error();
  if (frame->empty()) return std::optional<rt::rtmp::OwnedFlvTag>{};
  return std::optional<rt::rtmp::OwnedFlvTag>{
      rt::rtmp::OwnedFlvTag{rt::rtmp::TagType::Audio, nowMs, rt::media::buildSpeexTag(*frame)}};
}

}  // namespace desk::media
