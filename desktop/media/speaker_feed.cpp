/*
 * Queues sound for an audio device and records how the device's frames relate to the sound's.
 * append fills and trims the queue, read empties it and pads with silence, and soundFramesAt looks
 * up the stretches that read noted. One mutex guards all this state.
 */
#include "desktop/media/speaker_feed.h"

#include <algorithm>
#include <cstring>

namespace desk::media {

void SpeakerFeed::append(const char* data, std::int64_t bytes) {
  const std::lock_guard lock(mutex_);
  pending_.insert(pending_.end(), data, data + (bytes - bytes % frameBytes_));
  const std::int64_t waiting = static_cast<std::int64_t>(pending_.size()) / frameBytes_;
  if (waiting <= maxFrames_) return;
  // At 48000 Hz the limits are 7200 and 2880 frames, so 7680 waiting passes over the oldest 4800.
  const std::int64_t passed = waiting - targetFrames_;
  pending_.erase(pending_.begin(), pending_.begin() + passed * frameBytes_);
  soundFrames_ += passed;
  stretchEnded_ = true;  // the next stretch starts further on in the sound
}

std::int64_t SpeakerFeed::read(char* data, std::int64_t bytes) {
  const std::lock_guard lock(mutex_);
  const std::int64_t whole = bytes - bytes % frameBytes_;
  const std::int64_t sound = std::min<std::int64_t>(whole, static_cast<std::int64_t>(pending_.size()));
  std::copy_n(pending_.begin(), sound, data);
  pending_.erase(pending_.begin(), pending_.begin() + sound);
  std::memset(data + sound, 0, static_cast<std::size_t>(whole - sound));
  note(sound / frameBytes_, false);
  note((whole - sound) / frameBytes_, true);
  return whole;
}

// The last stretch is kept even when played out, so the answer holds at its end. During silence it
// stands still at soundStart.
std::int64_t SpeakerFeed::soundFramesAt(std::int64_t deviceFrames) {
  const std::lock_guard lock(mutex_);
  while (stretches_.size() > 1 && stretches_.front().deviceEnd() <= deviceFrames) stretches_.pop_front();
  if (stretches_.empty()) return 0;
  const Stretch& s = stretches_.front();
  const std::int64_t into = std::clamp<std::int64_t>(deviceFrames - s.deviceStart, 0, s.frames);
  return s.soundStart + (s.silent ? 0 : into);
}

std::int64_t SpeakerFeed::waitingFrames() {
  const std::lock_guard lock(mutex_);
  return static_cast<std::int64_t>(pending_.size()) / frameBytes_;
}

// Called with the mutex held. Joins a run of the same kind unless a trim broke the sound's
// numbering.
void SpeakerFeed::note(std::int64_t frames, bool silent) {
  if (frames <= 0) return;
  if (!stretches_.empty() && stretches_.back().silent == silent && !stretchEnded_) {
    stretches_.back().frames += frames;
  } else {
    stretches_.push_back({deviceFrames_, soundFrames_, frames, silent});
    stretchEnded_ = false;
  }
  deviceFrames_ += frames;
  if (!silent) soundFrames_ += frames;
}

}  // namespace desk::media
