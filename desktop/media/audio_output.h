#pragma once
// The speaker for played streams: 16 kHz mono samples into a Qt Multimedia audio sink on
// the loop's thread. Absent (null) when the machine has no output device or it refuses
// the format; players then decode and drop the sound.

#include <cstdint>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;

namespace desk::media {

class AudioOutput {
 public:
  static std::unique_ptr<AudioOutput> openDefault();
  ~AudioOutput();

  // Plays the samples at `volume` (0-1); what does not fit the device's buffer is dropped,
  // so a slow device never holds up the loop.
  void play(const std::vector<std::int16_t>& samples, double volume);
  // How much sound the device has played so far.
  std::int64_t playedMicroseconds() const;

 private:
  AudioOutput() = default;
  std::unique_ptr<QAudioSink> sink_;
  QIODevice* device_ = nullptr;
};

}  // namespace desk::media
