/*
 * Makes a tone on a worker thread and delivers it as encoded tags on the event loop. Starting and
 * stopping set the handler and the worker's ticking; each tick builds one frame, runs it through
 * the voice encoder and posts the tag back. A generation number ties a posted tag to the capture
 * it came from.
 */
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
constexpr double kToneAmplitude = 0.3 * 32767;  // at gain 50
}  // namespace

SyntheticMicrophone::SyntheticMicrophone(rt::EventLoop& loop, std::string name)
    : Microphone(std::move(name)), handoff_(loop) {}

SyntheticMicrophone::~SyntheticMicrophone() { worker_.stopTicking(); }

// Called again while capturing, this only swaps the handler; ticking and generation go on.
void SyntheticMicrophone::startCapture(TagHandler handler) {
  handler_ = std::move(handler);
  if (capturing_) return;
  capturing_ = true;
  ++captureGeneration_;
  worker_.startTicking(std::chrono::milliseconds(1000 * rt::media::kSpeexFrameSamples / rt::media::kSpeexSampleRate),
                       [this] { captureFrame(); });
}

void SyntheticMicrophone::stopCapture() {
  handler_ = nullptr;
  if (!capturing_) return;
  capturing_ = false;
  ++captureGeneration_;
  worker_.stopTicking();
}

void SyntheticMicrophone::captureFrame() {
  const std::uint64_t generation = captureGeneration_;
  if (generation % 2 == 0) return;
  std::vector<std::int16_t> samples(rt::media::kSpeexFrameSamples);
  for (auto& sample : samples) {
    const double t = static_cast<double>(samplesMade_++) / rt::media::kSpeexSampleRate;
    // At 1.5 s the cast gives 1, which is odd, so the pitch is 660.
    const double pitch = (static_cast<std::int64_t>(t) % 2 == 0) ? 440 : 660;
    sample = static_cast<std::int16_t>(kToneAmplitude * std::sin(2 * std::numbers::pi * pitch * t));
  }
  auto tag = voice_.process(samples, settings(), mediaClockMs());
  if (!tag) {
    if (!failureTold_) handoff_.post([this, why = tag.error().describe()] { rt::debugOut("microphone " + name() + ": " + why); });
    failureTold_ = true;  // the stream then carries no sound
    return;
  }
  if (!*tag) return;
  handoff_.post([this, generation, t = std::make_shared<rt::rtmp::OwnedFlvTag>(std::move(**tag))] {
    // A tag posted before a stop carries an old generation, say 1 against 2 after the stop or 3
    // after a restart, and is dropped.
    if (generation == captureGeneration_ && handler_) handler_(t->view());
  });
}

}  // namespace desk::media
