/*
 * Moves a stream's tags from the event loop to a decoding worker and the results back again.
 * onMediaTag() checks a tag on the loop and posts a job with its own copy of the bytes; the worker
 * decodes and posts pictures to the scheduler and sound to a waiting queue, both on the loop.
 * Counters, queues and the speaker are used on the loop alone and the decoders on the worker
 * alone, which is why the worker's refusals go through handoff_. The speaker's progress feeds
 * soundHeard(), the clock offered to the scheduler for its pictures.
 */
#include "desktop/media/ffmpeg_stream_player.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "desktop/media/frame_stamp.h"
#include "desktop/media/frame_times.h"
#include "runtime/core/debug_output.h"
#include "runtime/media/avc_tag.h"

namespace desk::media {

using rt::rtmp::FlvTag;
using rt::rtmp::TagType;

FfmpegStreamPlayer::FfmpegStreamPlayer(rt::EventLoop& loop, AudioOutputOpener openSpeaker)
    : loop_(loop),
      handoff_(loop),
      openSpeaker_(std::move(openSpeaker)),
      scheduler_(loop, [this] { return soundHeard(); }, [this](const PictureScheduler::Shown& s) { show(s); }) {}

FfmpegStreamPlayer::~FfmpegStreamPlayer() = default;

// NaN has to be caught first, since std::clamp would pass it through. The new value reaches the
// speaker with the next sound played.
void FfmpegStreamPlayer::setVolume(double volume) { volume_ = std::isnan(volume) ? 0 : std::clamp(volume, 0.0, 1.0); }

void FfmpegStreamPlayer::onMediaTag(const FlvTag& tag) {
  if (tag.type == TagType::Video) onVideo(tag);
  else if (tag.type == TagType::Audio) onAudio(tag);
  // Script data (metadata) is not needed to play.
}

void FfmpegStreamPlayer::refuse(const std::string& why) {
  ++counts_.refusedTags;
  rt::debugOut("played stream: " + why);
}

void FfmpegStreamPlayer::onVideo(const FlvTag& tag) {
  auto parsed = rt::media::parseAvcVideoTag(tag.payload);
  if (!parsed) return refuse("video tag refused: " + parsed.error().describe());
  switch (parsed->packetType) {
    case rt::media::AvcPacketType::SequenceHeader: {
      auto config = rt::media::parseAvcConfig(parsed->data);
      if (!config) return refuse("video sequence header refused: " + config.error().describe());
      // Kept on the loop so that frames can be checked before they are queued. Each job carries
      // its own copy of the value, as a newer header may arrive while older frames still wait.
      nalLengthSize_ = config->nalLengthSize;
      worker_.post([this, record = std::string(parsed->data)] { configureVideo(record); });
      return;
    }
    case rt::media::AvcPacketType::Nalu: {
      if (nalLengthSize_ == 0) return refuse("video frame before the sequence header");
      // This split only checks the frame and its units are not kept; decodeVideo() splits the
      // job's own copy again.
      auto units = rt::media::splitNalUnits(parsed->data, nalLengthSize_);
      if (!units) return refuse("video tag refused: " + units.error().describe());
      ++counts_.videoFramesReceived;
      // A key frame passes even while the player is behind, and clears the flag. If the player is
      // still behind at the next frame, the flag is set again and frames are dropped until another
      // key frame.
      if (fallingBehind()) waitForKeyFrame_ = true;
      if (waitForKeyFrame_ && !parsed->keyFrame) return;  // shed until the decoder can start again
      waitForKeyFrame_ = false;
      // Shown at decoding time plus the composition offset: B-frames come before the
      // pictures they are shown after.
      const std::int64_t timeMs = static_cast<std::int64_t>(tag.timestamp) + parsed->compositionTime;
      const std::int64_t measuredArrival = FrameTimes::active() ? wallClockMs() : 0;
      worker_.post([this, data = std::string(parsed->data), size = nalLengthSize_, key = parsed->keyFrame, timeMs,
                    at = loop_.now(), measuredArrival] { decodeVideo(data, size, key, timeMs, at, measuredArrival); });
      return;
    }
    case rt::media::AvcPacketType::EndOfSequence:
      return;
  }
}

void FfmpegStreamPlayer::onAudio(const FlvTag& tag) {
  auto parsed = rt::media::parseAudioTag(tag.payload);
  if (!parsed) return refuse("audio tag refused: " + parsed.error().describe());
  if (parsed->aacConfig) {
    aacConfig_ = std::string(parsed->data);
    return;
  }
  // The setup travels with every sound frame, so the worker sees a change exactly at the frame it
  // applies to. For formats other than AAC the configuration stays empty, so an old one cannot
  // make two setups differ.
  SoundSetup setup{parsed->format, parsed->sampleRate, parsed->channels, {}};
  if (parsed->format == rt::media::SoundFormat::Aac) {
    if (aacConfig_.empty()) return refuse("AAC frame before its configuration");
    setup.aacConfig = aacConfig_;
  }
  if (fallingBehind()) return;  // a late sound frame is worth nothing
  worker_.post([this, setup = std::move(setup), data = std::string(parsed->data),
                timeMs = static_cast<std::int64_t>(tag.timestamp),
                at = loop_.now()] { decodeAudio(setup, data, timeMs, at); });
}

bool FfmpegStreamPlayer::fallingBehind() {
  // An idle decoder has caught up, whatever its last media waited.
  if (worker_.backlog() == 0) lag_.skipped();
  counts_.longestDecodeQueue = std::max(counts_.longestDecodeQueue, worker_.backlog());
  // Either sign is enough: long waits measured by lag_, or a queue over the limit, so 112 jobs
  // still pass and 113 do not.
  const bool behind = lag_.behind() || worker_.backlog() > kMaxBacklog;
  if (behind && !shedding_)
    rt::debugOut("played stream: media waited " + std::to_string(lag_.lastWaitMs()) + " ms with " +
                 std::to_string(worker_.backlog()) + " frames queued; old media dropped until the next key frame");
  shedding_ = behind;
  return behind;
}

// The decoder is opened at the first header and kept for later ones. If opening fails, video_
// stays null, decodeVideo() refuses the frames, and the next header tries again.
void FfmpegStreamPlayer::configureVideo(const std::string& record) {
  if (!video_) {
    auto opened = H264Decoder::open();
    if (!opened) return handoff_.post([this, why = opened.error().describe()] { refuse(why); });
    video_ = std::move(*opened);
  }
  auto config = rt::media::parseAvcConfig(record);  // checked on the loop already
  if (config) postPictures(video_->configure(*config));
}

void FfmpegStreamPlayer::decodeVideo(const std::string& data, int lengthSize, bool keyFrame, std::int64_t timeMs,
                                     rt::TimeMs arrivedAt, std::int64_t measuredArrival) {
  if (!video_) return handoff_.post([this] { refuse("video frame before the sequence header"); });
  auto units = rt::media::splitNalUnits(data, lengthSize);
  if (!units) return;
  auto pictures = video_->decode(*units, keyFrame, timeMs);
  if (!pictures) return handoff_.post([this, why = pictures.error().describe()] { refuse(why); });
  // The wait runs from the tag's arrival to this job's turn on the loop, so it covers queueing,
  // decoding and the way back. Both times are read from the loop's clock.
  handoff_.post([this, arrivedAt] { lag_.decoded(arrivedAt, loop_.now()); });
  if (auto* times = FrameTimes::active())
    for (const auto& p : *pictures) {
      const std::int64_t now = wallClockMs();
      const std::int64_t captured = FrameTimes::captureTimeOf(p.image, now);
      // The arrival is this frame's: a picture it gave of an earlier frame (B-frames) has none.
      if (p.timeMs == timeMs) times->noteRead("arrived", captured, measuredArrival);
      times->noteRead("decoded", captured, now);
    }
  postPictures(std::move(*pictures));
}

void FfmpegStreamPlayer::postPictures(std::vector<DecodedPicture> pictures) {
  for (auto& p : pictures)
    handoff_.post([this, timeMs = p.timeMs, image = std::make_shared<rt::display::Image>(std::move(p.image))] {
      ++counts_.videoFrames;
      if (auto* times = FrameTimes::active()) times->notePicture("queued", *image);
      // A picture may come with an earlier time than one before it, so only a later time moves the
      // mark: 1080 then 1040 leaves it at 1080.
      if (!newestPictureMs_ || timeMs > *newestPictureMs_) newestPictureMs_ = timeMs;
      pictureAt_ = loop_.now();
      scheduler_.add(timeMs, image);
      counts_.picturesDropped = scheduler_.dropped();
      // Sound may have been held for just this picture.
      releaseSound();
    });
}

void FfmpegStreamPlayer::show(const PictureScheduler::Shown& shown) {
  const bool newSize = !frame_ || frame_->width != shown.image->width || frame_->height != shown.image->height;
  frame_ = shown.image;
  frameTimeMs_ = shown.timeMs;
  if (auto* times = FrameTimes::active()) times->notePicture("shown", *frame_);
  // One line for the first picture, so a transcript can time a room's start, and one for each new size.
  if (newSize)
    rt::debugOut(std::string("played stream: ") + (counts_.picturesShown == 0 ? "first picture " : "picture size now ") +
                 std::to_string(frame_->width) + "x" + std::to_string(frame_->height));
  ++counts_.picturesShown;
  // How far from the sound heard now the picture is, whichever clock placed it.
  if (const auto heard = soundHeard()) {
    ++counts_.picturesWithSound;
    counts_.worstSoundOffsetMs = std::max(counts_.worstSoundOffsetMs, std::abs(shown.timeMs - *heard));
  }
  counts_.picturesDropped = scheduler_.dropped();
  if (listener_) listener_();
}

void FfmpegStreamPlayer::decodeAudio(const SoundSetup& setup, const std::string& frame, std::int64_t timeMs,
                                     rt::TimeMs arrivedAt) {
  if (!audio_ || !(setup == audioSetup_)) {
    // The old decoder goes before the new one is opened, so after a failure audio_ is null and the
    // next frame tries to open again.
    audio_.reset();
    auto opened = SoundDecoder::open(setup.format, setup.sampleRate, setup.channels, setup.aacConfig);
    if (!opened) return handoff_.post([this, why = opened.error().describe()] { refuse(why); });
    audio_ = std::move(*opened);
    audioSetup_ = setup;
  }
  auto sound = audio_->decode(frame);
  if (!sound) return handoff_.post([this, why = sound.error().describe()] { refuse(why); });
  handoff_.post([this, arrivedAt, timeMs, s = std::make_shared<DecodedSound>(std::move(*sound))] {
    lag_.decoded(arrivedAt, loop_.now());
    soundWaiting_.push_back({timeMs, std::move(s)});
    releaseSound();
  });
}

// Sound leaves in arrival order, and the front one holds back all behind it. It may go when
// pictures have come within kJitterMs of its time, when none came yet or none for over
// kPicturelessMs, or when the queue spans more than kMaxSoundWaitMs: with 1000 ms at the front, a
// last entry of 2500 still waits and one of 2501 releases it.
void FfmpegStreamPlayer::releaseSound() {
  while (!soundWaiting_.empty()) {
    const std::int64_t timeMs = soundWaiting_.front().timeMs;
    const bool pictureCaughtUp = newestPictureMs_ && timeMs <= *newestPictureMs_ + PictureScheduler::kJitterMs;
    const bool noPictures = !newestPictureMs_ || loop_.now() - pictureAt_ > kPicturelessMs;
    const bool waitedEnough = soundWaiting_.back().timeMs - timeMs > kMaxSoundWaitMs;
    if (!pictureCaughtUp && !noPictures && !waitedEnough) return;
    const auto sound = std::move(soundWaiting_.front().sound);
    soundWaiting_.pop_front();
    playSound(*sound, timeMs);
  }
}

void FfmpegStreamPlayer::playSound(const DecodedSound& sound, std::int64_t timeMs) {
  if (sound.frames() == 0) return;  // the codec holds it back still
  ++counts_.audioFrames;
  counts_.audioSamples += static_cast<std::size_t>(sound.frames());
  if (counts_.audioSampleRate != sound.sampleRate || counts_.audioChannels != sound.channels) {
    counts_.audioSampleRate = sound.sampleRate;
    counts_.audioChannels = sound.channels;
    // A new rate or channel count gets a fresh try at opening a speaker; otherwise a refusal
    // stands, so that a missing device is not asked for again at each frame.
    speakerRefused_ = false;
  }
  if (!openSpeaker_ || speakerRefused_) return;
  if (!output_ || output_->sampleRate() != sound.sampleRate || output_->channels() != sound.channels) {
    output_ = openSpeaker_(sound.sampleRate, sound.channels);
    if (!output_) {
      speakerRefused_ = true;
      rt::debugOut("played stream: no speaker for " + std::to_string(sound.sampleRate) + " Hz, " +
                   std::to_string(sound.channels) + " channels; the sound is dropped");
      return;
    }
    // The timeline and the clock belong to one output, so they start over whenever another is
    // opened.
    timeline_.start(sound.sampleRate);
    speakerClock_.start(loop_.now());
  }
  output_->play(sound.samples, volume_);
  // Notes which stream time these frames carry, so that soundHeard() can turn the speaker's played
  // time back into it.
  timeline_.written(timeMs, sound.frames());
  counts_.samplesToSpeaker += static_cast<std::size_t>(sound.frames());
}

std::optional<std::int64_t> FfmpegStreamPlayer::soundHeard() {
  if (!output_) return std::nullopt;
  const auto played = speakerClock_.playedUs(output_->playedMicroseconds(), loop_.now());
  if (!played) return std::nullopt;  // a device that stopped playing is no clock
  return timeline_.timeAt(*played);
}

}  // namespace desk::media
