#include "desktop/media/synthetic_microphone.h"

#include <chrono>
#include <cmath>
#include <numbers>
#include <vector>

#include "desktop/media/media_clock.h"
#include "runtime/core/debug_output.h"
#include "runtime/media/speex_tag.h"

namespace desk::media {
namespace {

constexpr double kToneAmplitude = 0.3;                   // of full scale
constexpr double kFullScaleSineRms = 32767 / std::numbers::sqrt2;  // activity 100

}  // namespace

SyntheticMicrophone::SyntheticMicrophone(rt::EventLoop& loop, std::string name)
    : Microphone(std::move(name)), handoff_(loop) {}

SyntheticMicrophone::~SyntheticMicrophone() { worker_.stopTicking(); }

void SyntheticMicrophone::startCapture(TagHandler handler) {
  handler_ = std::move(handler);
  if (captureGeneration_ % 2 == 0) {
    ++captureGeneration_;
    worker_.startTicking(std::chrono::milliseconds(1000 * rt::media::kSpeexFrameSamples / rt::media::kSpeexSampleRate),
                         [this] { captureFrame(); });
  }
}

void SyntheticMicrophone::stopCapture() {
  handler_ = nullptr;
  if (captureGeneration_ % 2 == 1) ++captureGeneration_;
  worker_.stopTicking();
  activity_ = -1;
}

void SyntheticMicrophone::captureFrame() {
  const auto settings = this->settings();
  const std::uint64_t generation = captureGeneration_;
  if (generation % 2 == 0) return;
  std::vector<std::int16_t> samples(rt::media::kSpeexFrameSamples);
  const double factor = settings.gain / 50.0;
  double energy = 0;
  for (auto& sample : samples) {
    const double t = static_cast<double>(samplesMade_++) / rt::media::kSpeexSampleRate;
    const double pitch = (static_cast<std::int64_t>(t) % 2 == 0) ? 440 : 660;
    const double v = std::clamp(32767 * kToneAmplitude * factor * std::sin(2 * std::numbers::pi * pitch * t), -32768.0, 32767.0);
    sample = static_cast<std::int16_t>(v);
    energy += v * v;
  }
  const double activity = std::min(100.0, 100 * std::sqrt(energy / samples.size()) / kFullScaleSineRms);
  activity_ = activity;
  const std::int64_t now = mediaClockMs();
  if (activity >= settings.silenceLevel || settings.silenceLevel <= 0) quietSinceMs_ = -1;
  else if (quietSinceMs_ < 0) quietSinceMs_ = now;
  if (quietSinceMs_ >= 0 && now - quietSinceMs_ >= settings.silenceTimeoutMs) return;  // silent: nothing is sent

  if (!encoder_ && !encoderFailed_) {
    auto opened = SpeexEncoder::open();
    if (opened) {
      encoder_ = std::move(*opened);
    } else {
      encoderFailed_ = true;  // said once; the stream then carries no sound
      handoff_.post([this, why = opened.error().describe()] { rt::debugOut("microphone " + name() + ": " + why); });
    }
  }
  if (!encoder_) return;
  auto frame = encoder_->encode(samples);
  if (!frame || frame->empty()) return;
  auto tag = std::make_shared<rt::rtmp::OwnedFlvTag>(
      rt::rtmp::OwnedFlvTag{rt::rtmp::TagType::Audio, static_cast<std::uint32_t>(now), rt::media::buildSpeexTag(*frame)});
  handoff_.post([this, tag, generation] {
    if (generation == captureGeneration_ && handler_) handler_(tag->view());
  });
}

}  // namespace desk::media
