#pragma once
// A real microphone through Qt Multimedia: 16 kHz mono 16-bit from an audio input device,
// read on the loop's thread as it arrives (a copy, nothing more), cut into 20 ms frames and
// sent through the voice path on its own thread. Loop-back plays the captured sound on the
// default speaker. Echo suppression is kept as a setting only: no canceller is built in.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QAudioDevice>

#include "desktop/media/audio_output.h"
#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "desktop/media/voice_encoder.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/microphone.h"

class QAudioSource;
class QIODevice;
class QObject;

namespace desk::media {

class QtMicrophone final : public rt::media::Microphone {
 public:
  QtMicrophone(rt::EventLoop& loop, const QAudioDevice& device);
  ~QtMicrophone() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  double activityLevel() const override { return capturing_ ? voice_.activity() : -1; }

 protected:
  void settingsChanged() override;

 private:
  void readCaptured();

  QAudioDevice device_;
  LoopHandoff handoff_;
  TagHandler handler_;
  bool capturing_ = false;
  std::uint64_t generation_ = 0;
  std::unique_ptr<QObject> context_;  // owns the readyRead connection
  std::unique_ptr<QAudioSource> source_;
  QIODevice* input_ = nullptr;
  std::vector<std::int16_t> pending_;  // captured samples short of a frame
  std::unique_ptr<AudioOutput> loopBack_;
  VoiceEncoder voice_;        // worker only, but for its activity
  bool failureTold_ = false;  // worker only
  MediaWorker worker_;        // last: its thread ends first
};

}  // namespace desk::media
