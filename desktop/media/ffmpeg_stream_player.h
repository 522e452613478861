#pragma once
// Plays a stream's tags: reads each tag on the loop (bad ones are refused and counted),
// decodes H.264 and Speex on its own thread, and brings pictures and sound back to the
// loop: pictures for the FrameSource, sound to the audio output at the volume. When the
// decoder falls behind (its queue too long, or media waiting more than about a second),
// video waits for the next key frame and sound is dropped, so playback never drifts.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "desktop/media/audio_output.h"
#include "desktop/media/h264_decoder.h"
#include "desktop/media/loop_handoff.h"
#include "desktop/media/media_worker.h"
#include "desktop/media/playback_lag.h"
#include "desktop/media/speex_codec.h"
#include "runtime/media/stream_player.h"

namespace desk::media {

class FfmpegStreamPlayer final : public rt::media::StreamPlayer {
 public:
  // `output` may be null: the sound is then decoded and dropped.
  FfmpegStreamPlayer(rt::EventLoop& loop, std::unique_ptr<AudioOutput> output);
  ~FfmpegStreamPlayer() override;

  void onMediaTag(const rt::rtmp::FlvTag& tag) override;
  void setVolume(double volume) override;
  double volume() const override { return volume_; }
  rt::media::PlaybackCounts counts() const override { return counts_; }
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return frame_; }
  void setFrameListener(std::function<void()> listener) override { listener_ = std::move(listener); }

  // Jobs queued for the decoder thread beyond which video is shed until a key frame.
  static constexpr std::size_t kMaxBacklog = 24;

 private:
  void onVideo(const rt::rtmp::FlvTag& tag);
  void onAudio(const rt::rtmp::FlvTag& tag);
  void refuse(const std::string& why);
  // On the worker: decoding, with the results posted back.
  void configureVideo(const std::string& record);
  void decodeVideo(const std::string& units, int lengthSize, bool keyFrame, rt::TimeMs arrivedAt);
  void decodeAudio(const std::string& frame, rt::TimeMs arrivedAt);
  // Whether old media is to be shed now; says so once each time the player falls behind.
  bool fallingBehind();

  rt::EventLoop& loop_;
  LoopHandoff handoff_;
  std::unique_ptr<AudioOutput> output_;
  double volume_ = 1;
  rt::media::PlaybackCounts counts_;
  std::shared_ptr<const rt::display::Image> frame_;
  std::function<void()> listener_;
  int nalLengthSize_ = 0;       // of the latest sequence header; 0 before one
  bool waitForKeyFrame_ = false;
  PlaybackLag lag_;
  bool shedding_ = false;  // behind since the last line about it
  std::unique_ptr<H264Decoder> video_;   // worker only
  std::unique_ptr<SpeexDecoder> audio_;  // worker only
  MediaWorker worker_;                   // last: its thread ends first
};

}  // namespace desk::media
