#pragma once
// A microphone for machines without one: a tone (440 Hz, switching to 660 Hz every other
// second) made on its own thread in 20 ms frames, shaped by the gain (50 leaves it as it
// is), measured for the activity level, held back below the silence level once the
// silence timeout has passed, and encoded to Speex tags for the event loop. With a
// generated source there is no echo to suppress and no speaker to loop back to, so those
// two settings are kept but change nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "desktop/media/speex_codec.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/microphone.h"

namespace desk::media {

class SyntheticMicrophone final : public rt::media::Microphone {
 public:
  SyntheticMicrophone(rt::EventLoop& loop, std::string name);
  ~SyntheticMicrophone() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  double activityLevel() const override { return activity_; }

 private:
  void captureFrame();  // on the worker

  LoopHandoff handoff_;
  TagHandler handler_;
  std::atomic<std::uint64_t> captureGeneration_{0};  // odd while capturing
  std::atomic<double> activity_{-1};
  std::unique_ptr<SpeexEncoder> encoder_;  // worker only
  std::int64_t samplesMade_ = 0;           // worker only
  bool encoderFailed_ = false;             // worker only
  std::int64_t quietSinceMs_ = -1;         // worker only
  MediaWorker worker_;                     // last: its thread ends first
};

}  // namespace desk::media
