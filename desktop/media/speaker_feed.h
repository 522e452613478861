#pragma once
// What the speaker's sink reads: the frames played into it, then silence, so the device
// never stops on an underrun and its clock keeps running. Each stretch handed to the device
// is noted, so the device's position maps back to the sound it has played; silence is not
// counted as played sound, sound passed over is. The queue is kept short: once more than
// kMaxUs waits, the oldest is passed over down to kTargetUs, so a device that stalled, read
// a burst ahead or plays a little slow stays with the stream (every frame that waits here
// is a frame the pictures wait for too). Thread-safe: the sink may read on its own thread.

#include <cstdint>
#include <deque>
#include <mutex>

namespace desk::media {

class SpeakerFeed {
 public:
  static constexpr std::int64_t kMaxUs = 150'000;
  static constexpr std::int64_t kTargetUs = 60'000;

  SpeakerFeed(int sampleRate, int frameBytes) : frameBytes_(frameBytes), maxFrames_(framesIn(kMaxUs, sampleRate)),
                                                targetFrames_(framesIn(kTargetUs, sampleRate)) {}

  // Appends whole frames (a partial frame at the end is left out).
  void append(const char* data, std::int64_t bytes);
  // Fills `bytes` (whole frames) with what waits, then silence; gives the bytes filled.
  std::int64_t read(char* data, std::int64_t bytes);
  // Frames of played sound once the device has played `deviceFrames` of all it read.
  std::int64_t soundFramesAt(std::int64_t deviceFrames);
  std::int64_t waitingFrames();

 private:
  struct Stretch {
    std::int64_t deviceStart, soundStart, frames;
    bool silent;
    std::int64_t deviceEnd() const { return deviceStart + frames; }
  };
  static std::int64_t framesIn(std::int64_t us, int rate) { return us * rate / 1'000'000; }
  void note(std::int64_t frames, bool silent);

  const int frameBytes_;
  const std::int64_t maxFrames_;
  const std::int64_t targetFrames_;
  std::mutex mutex_;
  std::deque<char> pending_;
  std::deque<Stretch> stretches_;
  std::int64_t deviceFrames_ = 0;
  std::int64_t soundFrames_ = 0;
  bool stretchEnded_ = false;
};

}  // namespace desk::media
