#pragma once
// Plays a stream's tags: reads each tag on the loop (bad ones are refused and counted),
// decodes H.264 and the sound (AAC, MP3, Nellymoser, Speex) on its own thread, and brings
// pictures and sound back to the loop. Sound waits for the pictures of its time, then goes
// to the speaker at the volume, opened at the rate and channels it decodes to; pictures
// wait in the jitter buffer for the sound heard (or the stream clock) to reach their time,
// so picture and sound keep together.
// When the decoder falls behind (its queue too long, or media waiting more than about a
// second), video waits for the next key frame and sound is dropped, and the speaker keeps
// only its newest SpeakerFeed::kMaxUs of sound, so playback never drifts.

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/media/audio_output.h"
#include "desktop/media/h264_decoder.h"
#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "desktop/media/picture_scheduler.h"
#include "desktop/media/playback_lag.h"
#include "desktop/media/sound_decoder.h"
#include "desktop/media/sound_timeline.h"
#include "desktop/media/speaker_clock.h"
#include "runtime/media/audio_tag.h"
#include "runtime/media/stream_player.h"

namespace desk::media {

class FfmpegStreamPlayer final : public rt::media::StreamPlayer {
 public:
  // `openSpeaker` may be empty: the sound is then decoded and dropped.
  FfmpegStreamPlayer(rt::EventLoop& loop, AudioOutputOpener openSpeaker);
  ~FfmpegStreamPlayer() override;

  void onMediaTag(const rt::rtmp::FlvTag& tag) override;
  void setVolume(double volume) override;
  double volume() const override { return volume_; }
  rt::media::PlaybackCounts counts() const override { return counts_; }
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return frame_; }
  void setFrameListener(std::function<void()> listener) override { listener_ = std::move(listener); }
  // The presentation time of the current frame on the stream's clock.
  std::int64_t currentFrameTimeMs() const { return frameTimeMs_; }

  // Jobs queued for the decoder thread beyond which video is shed until a key frame: about
  // a second of the busiest stream (Nellymoser's 86 sound frames and 25 pictures), so that
  // a publisher's burst at its start is not taken for a slow decoder.
  static constexpr std::size_t kMaxBacklog = 112;
  // Decoded sound waits for the pictures of its time, which encoders send later (their
  // look-ahead and B-frames), at most this long ahead of them; without pictures for
  // kPicturelessMs (a stream of sound alone, a camera switched off) it plays at once.
  static constexpr std::int64_t kMaxSoundWaitMs = 1500;
  static constexpr rt::TimeMs kPicturelessMs = 500;

 private:
  // What a sound decoder is opened for; a change opens another.
  struct SoundSetup {
    rt::media::SoundFormat format = rt::media::SoundFormat::Speex;
    int sampleRate = 0;
    int channels = 0;
    std::string aacConfig;
    bool operator==(const SoundSetup&) const = default;
  };

  void onVideo(const rt::rtmp::FlvTag& tag);
  void onAudio(const rt::rtmp::FlvTag& tag);
  void refuse(const std::string& why);
  // On the worker: decoding, with the results posted back.
  void configureVideo(const std::string& record);
  // `measuredArrival`: the system clock at the tag's arrival, while frame times are measured.
  void decodeVideo(const std::string& units, int lengthSize, bool keyFrame, std::int64_t timeMs, rt::TimeMs arrivedAt,
                   std::int64_t measuredArrival);
  void decodeAudio(const SoundSetup& setup, const std::string& frame, std::int64_t timeMs, rt::TimeMs arrivedAt);
  void postPictures(std::vector<DecodedPicture> pictures);
  // On the loop.
  void releaseSound();
  void playSound(const DecodedSound& sound, std::int64_t timeMs);
  std::optional<std::int64_t> soundHeard();
  void show(const PictureScheduler::Shown& shown);
  // Whether old media is to be shed now; says so once each time the player falls behind.
  bool fallingBehind();

  rt::EventLoop& loop_;
  LoopHandoff handoff_;
  AudioOutputOpener openSpeaker_;
  std::unique_ptr<AudioOutput> output_;
  SoundTimeline timeline_;
  bool speakerRefused_ = false;  // for the sound's current rate and channels
  struct WaitingSound {
    std::int64_t timeMs;
    std::shared_ptr<DecodedSound> sound;
  };
  std::deque<WaitingSound> soundWaiting_;  // decoded, not yet given to the speaker
  std::optional<std::int64_t> newestPictureMs_;
  rt::TimeMs pictureAt_ = 0;  // when the newest picture was decoded
  SpeakerClock speakerClock_;
  PictureScheduler scheduler_;
  double volume_ = 1;
  rt::media::PlaybackCounts counts_;
  std::shared_ptr<const rt::display::Image> frame_;
  std::int64_t frameTimeMs_ = 0;
  std::function<void()> listener_;
  int nalLengthSize_ = 0;       // of the latest sequence header; 0 before one
  std::string aacConfig_;       // of the latest AAC sequence header
  bool waitForKeyFrame_ = false;
  PlaybackLag lag_;
  bool shedding_ = false;  // behind since the last line about it
  std::unique_ptr<H264Decoder> video_;   // worker only
  std::unique_ptr<SoundDecoder> audio_;  // worker only
  SoundSetup audioSetup_;                // worker only
  MediaWorker worker_;                   // last: its thread ends first
};

}  // namespace desk::media
