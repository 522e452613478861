#pragma once
// The speaker: interleaved 16-bit samples at one rate and channel count into a Qt
// Multimedia audio sink on the loop's thread. Absent (null) when the machine has no output
// device or it refuses the format; players then decode and drop the sound.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;

namespace desk::media {

class AudioOutput {
 public:
  // 16 kHz mono is what the microphone's loop-back plays.
  static std::unique_ptr<AudioOutput> openDefault(int sampleRate = 16000, int channels = 1);
  ~AudioOutput();

  int sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // Plays the samples at `volume` (0-1); what does not fit the device's buffer is dropped,
  // so a slow device never holds up the loop. The samples per channel taken.
  std::int64_t play(const std::vector<std::int16_t>& samples, double volume);
  // How much sound the device has played so far.
  std::int64_t playedMicroseconds() const;

 private:
  AudioOutput() = default;
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* device_ = nullptr;
  int sampleRate_ = 0;
  int channels_ = 0;
};

// How a player opens a speaker for the sound it decodes: null when there is none.
using AudioOutputOpener = std::function<std::unique_ptr<AudioOutput>(int sampleRate, int channels)>;

}  // namespace desk::media
