#pragma once
// A microphone for machines without one: a tone (440 Hz, switching to 660 Hz every other
// second) made on its own thread in 20 ms frames and sent through the voice path (gain,
// activity, silence gate, Speex). With a generated source there is no echo to suppress and
// nothing to loop back to the speaker, so those two settings are kept but change nothing.

#include <atomic>
#include <cstdint>
#include <string>

#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "desktop/media/voice_encoder.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/microphone.h"

namespace desk::media {

class SyntheticMicrophone final : public rt::media::Microphone {
 public:
  SyntheticMicrophone(rt::EventLoop& loop, std::string name);
  ~SyntheticMicrophone() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  double activityLevel() const override { return capturing_ ? voice_.activity() : -1; }

 private:
  void captureFrame();  // on the worker

  LoopHandoff handoff_;
  TagHandler handler_;
  std::atomic<std::uint64_t> captureGeneration_{0};  // odd while capturing
  bool capturing_ = false;
  VoiceEncoder voice_;             // worker only, but for its activity
  std::int64_t samplesMade_ = 0;   // worker only
  bool failureTold_ = false;       // worker only
  MediaWorker worker_;             // last: its thread ends first
};

}  // namespace desk::media
