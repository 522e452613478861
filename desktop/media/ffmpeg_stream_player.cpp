#include "desktop/media/ffmpeg_stream_player.h"

#include <algorithm>
#include <cmath>

#include "runtime/core/debug_output.h"
#include "runtime/media/avc_tag.h"
#include "runtime/media/speex_tag.h"

namespace desk::media {

using rt::rtmp::FlvTag;
using rt::rtmp::TagType;

FfmpegStreamPlayer::FfmpegStreamPlayer(rt::EventLoop& loop, std::unique_ptr<AudioOutput> output)
    : loop_(loop), handoff_(loop), output_(std::move(output)) {}

FfmpegStreamPlayer::~FfmpegStreamPlayer() = default;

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
      nalLengthSize_ = config->nalLengthSize;
      worker_.post([this, record = std::string(parsed->data)] { configureVideo(record); });
      return;
    }
    case rt::media::AvcPacketType::Nalu: {
      if (nalLengthSize_ == 0) return refuse("video frame before the sequence header");
      auto units = rt::media::splitNalUnits(parsed->data, nalLengthSize_);
      if (!units) return refuse("video tag refused: " + units.error().describe());
      if (fallingBehind()) waitForKeyFrame_ = true;
      if (waitForKeyFrame_ && !parsed->keyFrame) return;  // shed until the decoder can start again
      waitForKeyFrame_ = false;
      worker_.post([this, data = std::string(parsed->data), size = nalLengthSize_, key = parsed->keyFrame,
                    at = loop_.now()] { decodeVideo(data, size, key, at); });
      return;
    }
    case rt::media::AvcPacketType::EndOfSequence:
      return;
  }
}

void FfmpegStreamPlayer::onAudio(const FlvTag& tag) {
  auto frame = rt::media::parseSpeexTag(tag.payload);
  if (!frame) return refuse("audio tag refused: " + frame.error().describe());
  if (fallingBehind()) return;  // a late sound frame is worth nothing
  worker_.post([this, data = std::string(*frame), at = loop_.now()] { decodeAudio(data, at); });
}

bool FfmpegStreamPlayer::fallingBehind() {
  // An idle decoder has caught up, whatever its last media waited.
  if (worker_.backlog() == 0) lag_.skipped();
  const bool behind = lag_.behind() || worker_.backlog() > kMaxBacklog;
  if (behind && !shedding_)
    rt::debugOut("played stream: media waited " + std::to_string(lag_.lastWaitMs()) + " ms with " +
                 std::to_string(worker_.backlog()) + " frames queued; old media dropped until the next key frame");
  shedding_ = behind;
  return behind;
}

void FfmpegStreamPlayer::configureVideo(const std::string& record) {
  if (!video_) {
    auto opened = H264Decoder::open();
    if (!opened) return handoff_.post([this, why = opened.error().describe()] { refuse(why); });
    video_ = std::move(*opened);
  }
  auto config = rt::media::parseAvcConfig(record);  // checked on the loop already
  if (config) video_->configure(*config);
}

void FfmpegStreamPlayer::decodeVideo(const std::string& data, int lengthSize, bool keyFrame, rt::TimeMs arrivedAt) {
  if (!video_) return handoff_.post([this] { refuse("video frame before the sequence header"); });
  auto units = rt::media::splitNalUnits(data, lengthSize);
  if (!units) return;
  auto picture = video_->decode(*units, keyFrame);
  if (!picture) return handoff_.post([this, why = picture.error().describe()] { refuse(why); });
  handoff_.post([this, arrivedAt] { lag_.decoded(arrivedAt, loop_.now()); });
  if (*picture) handoff_.post([this, p = std::make_shared<rt::display::Image>(std::move(**picture))] {
    frame_ = p;
    // One line for the first picture, so a transcript can time a room's start.
    if (++counts_.videoFrames == 1)
      rt::debugOut("played stream: first picture " + std::to_string(p->width) + "x" + std::to_string(p->height));
    if (listener_) listener_();
  });
}

void FfmpegStreamPlayer::decodeAudio(const std::string& frame, rt::TimeMs arrivedAt) {
  if (!audio_) {
    auto opened = SpeexDecoder::open();
    if (!opened) return handoff_.post([this, why = opened.error().describe()] { refuse(why); });
    audio_ = std::move(*opened);
  }
  auto samples = audio_->decode(frame);
  if (!samples) return handoff_.post([this, why = samples.error().describe()] { refuse(why); });
  handoff_.post([this, arrivedAt, s = std::make_shared<std::vector<std::int16_t>>(std::move(*samples))] {
    lag_.decoded(arrivedAt, loop_.now());
    ++counts_.audioFrames;
    if (output_) output_->play(*s, volume_);
  });
}

}  // namespace desk::media
