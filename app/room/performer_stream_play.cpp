/*
 * Keeps the performer's stream playing by sitting between the net stream and the player. It takes
 * over the stream's status and media callbacks, passes the tags on, and answers a loss by starting
 * a timer that plays again. The loss count links both paths: losses raise it and lengthen the
 * wait, an arriving picture clears it.
 */
#include "app/room/performer_stream_play.h"

#include <algorithm>

#include "app/utils/external_logger.h"
#include "runtime/media/avc_tag.h"

namespace app {

namespace {

// A coded picture, not the sequence header a new play is handed first (even while she is
// on a break and sends none).
bool isPicture(const rt::rtmp::FlvTag& tag) {
  if (tag.type != rt::rtmp::TagType::Video || rt::rtmp::videoCodecId(tag) != rt::media::kAvcCodecId) return false;
  const auto avc = rt::media::parseAvcVideoTag(tag.payload);
  return avc && avc->packetType == rt::media::AvcPacketType::Nalu && !avc->data.empty();
}

}  // namespace

PerformerStreamPlay::PerformerStreamPlay(rt::EventLoop& loop, const RoomSession& session, rt::rtmp::NetStream& stream,
                                         rt::rtmp::MediaSink* player)
    : session_(session), stream_(stream), player_(player), again_(loop, BACK_OFF_MS[0], 1) {
  // Timer and callbacks are set before the first play, so none of its statuses or tags can be
  // missed.
  again_.onTick = [this] { play(); };
  stream_.onStatus = [this](const rt::rtmp::NetStatus& status) { onStatus(status); };
  stream_.setMediaSink(this);
  play();
}

PerformerStreamPlay::~PerformerStreamPlay() {
  // The stream outlives this object, so the callbacks pointing here must be taken off it.
  again_.stop();
  stream_.onStatus = nullptr;
  stream_.setMediaSink(nullptr);
}

void PerformerStreamPlay::play() {
  if (!session_.open()) return;
  ++plays_;
  stream_.play(std::to_string(session_.performerCode));
}

void PerformerStreamPlay::onStatus(const rt::rtmp::NetStatus& status) {
  if (status.level == "error" || status.code == rt::rtmp::status::kPlayStop) lost(status);
}

void PerformerStreamPlay::lost(const rt::rtmp::NetStatus& status) {
  if (again_.running()) return;
  const auto step = static_cast<std::size_t>(lostInARow_);
  // lostInARow_ does not yet include this loss: the third in a row reads index 2 and waits 8000
  // ms, the fourth is past the array and waits 10000 ms.
  const rt::TimeMs delay = step < BACK_OFF_MS.size() ? BACK_OFF_MS[step] : STEADY_BACK_OFF_MS;
  ++lostInARow_;
  ExternalLogger::log("her stream: play again in " + std::to_string(delay / 1000) + " s after " + status.code);
  again_.reset();
  again_.setDelay(delay);
  again_.start();
}

void PerformerStreamPlay::onMediaTag(const rt::rtmp::FlvTag& tag) {
  if (lostInARow_ > 0 && isPicture(tag)) {
    lostInARow_ = 0;
    ExternalLogger::log("her stream: pictures again after " + std::to_string(plays_) + " plays");
  }
  if (player_) player_->onMediaTag(tag);
}

void PerformerStreamPlay::setVolume(double volume) {
  if (player_) player_->setVolume(volume);
}

}  // namespace app
