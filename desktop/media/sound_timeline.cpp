/*
 * Maps a speaker position to stream time through a queue of written blocks, dropping those already
 * played, so positions should be asked for in rising order.
 */
#include "desktop/media/sound_timeline.h"

namespace desk::media {

void SoundTimeline::start(int sampleRate) {
  rate_ = sampleRate;
  writtenFrames_ = 0;
  blocks_.clear();
}

void SoundTimeline::written(std::int64_t timeMs, std::int64_t frames) {
  if (frames <= 0 || rate_ <= 0) return;
  blocks_.push_back({writtenFrames_, writtenFrames_ + frames, timeMs});
  writtenFrames_ += frames;
}

std::optional<std::int64_t> SoundTimeline::timeAt(std::int64_t playedUs) {
  const std::int64_t played = frameAt(playedUs);
  while (!blocks_.empty() && blocks_.front().endFrame <= played) blocks_.pop_front();
  if (blocks_.empty() || played < blocks_.front().startFrame) return std::nullopt;
  const Block& b = blocks_.front();
  // At 16000 Hz, a block for time 5000 starting at frame 3200 gives 5050 at frame 4000.
  return b.timeMs + (played - b.startFrame) * 1000 / rate_;
}

}  // namespace desk::media
