#pragma once
// Which stream time the speaker is playing: every block of sound handed to it is kept with
// its stream time and its place in the speaker's run, so the speaker's played position maps
// back to the stream's clock. Positions are counted in samples, so nothing drifts however
// long the run.

#include <cstdint>
#include <deque>
#include <optional>

namespace desk::media {

class SoundTimeline {
 public:
  // A new speaker (or one opened again at another rate): its position starts at 0.
  void start(int sampleRate);
  // `frames` samples per channel of stream time `timeMs` went to the speaker after the others.
  void written(std::int64_t timeMs, std::int64_t frames);
  // The stream time heard once the speaker has played `playedUs`; none before the first
  // block and once it has played all it was given (it ran dry).
  std::optional<std::int64_t> timeAt(std::int64_t playedUs);

 private:
  struct Block {
    std::int64_t startFrame;
    std::int64_t endFrame;
    std::int64_t timeMs;
  };
  std::int64_t frameAt(std::int64_t us) const { return rate_ ? us * rate_ / 1'000'000 : 0; }

  int rate_ = 0;
  std::int64_t writtenFrames_ = 0;
  std::deque<Block> blocks_;
};

}  // namespace desk::media
