#pragma once
// The speaker: interleaved 16-bit samples at one rate and channel count into a Qt
// Multimedia audio sink on the loop's thread. The sink pulls from a short feed
// (speaker_feed.h) that gives silence while there is no sound, and holds about
// kDeviceBufferUs itself (PulseAudio grants some three quarters of it).
// Absent (null) when the machine has no output device or it refuses the format; players
// then decode and drop the sound.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/media/speaker_feed.h"

class QAudioSink;

namespace desk::media {

class AudioOutput {
 public:
  // 16 kHz mono is what the microphone's loop-back plays.
  static std::unique_ptr<AudioOutput> openDefault(int sampleRate = 16000, int channels = 1);
  ~AudioOutput();

  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Plays the samples at `volume` (0-1) after those before. Of the sound waiting, only the
  // newest is kept (SpeakerFeed): a slow or stalled device never holds up the loop, and what
  // it plays stays with the stream.
  void play(const std::vector<std::int16_t>& samples, double volume);
  // How much of the sound given to play() the device has played (or passed over) so far.
  std::int64_t playedMicroseconds() const;

  static constexpr std::int64_t kDeviceBufferUs = 60'000;

 private:
  class Feed;
  AudioOutput() = default;
  std::unique_ptr<Feed> feed_;
  std::unique_ptr<QAudioSink> sink_;
  int sampleRate_ = 0;
  int channels_ = 0;
};

// How a player opens a speaker for the sound it decodes: null when there is none.
using AudioOutputOpener = std::function<std::unique_ptr<AudioOutput>(int sampleRate, int channels)>;

}  // namespace desk::media
