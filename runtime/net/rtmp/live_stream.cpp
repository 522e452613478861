/*
 * Passes one publisher's messages to the players and keeps what a late joiner needs. relay() is
 * the path for media: it notes the time, stores metadata and sequence headers as they pass, then
 * sends to the players with the time moved to their own clocks. addPlayer() starts a newcomer from
 * that stored state. Connections are held as plain pointers, so removeConnection() has to run
 * before one is destroyed.
 */
#include "runtime/net/rtmp/live_stream.h"

#include <algorithm>

#include "runtime/net/rtmp/command_message.h"
#include "runtime/net/rtmp/flv_tag.h"
#include "runtime/net/rtmp/server_connection.h"

namespace rt::rtmp {
namespace {
// Codec 7 with a second byte of 0: 0x17 0x00 is a header, 0x17 0x01 a coded frame.
bool isVideoSequenceHeader(std::string_view p) {
  return p.size() >= 2 && (static_cast<unsigned char>(p[0]) & 0x0f) == 7 && p[1] == 0;
}
bool isAudioSequenceHeader(std::string_view p) {
  return p.size() >= 2 && (static_cast<unsigned char>(p[0]) >> 4) == 10 && p[1] == 0;
}

// "@setDataFrame", "onMetaData", {...} as a publisher sends it -> "onMetaData", {...}.
std::string metadataForPlayers(std::string_view payload) {
  auto values = decodeData(payload);
  if (!values || values->empty()) return {};
  if ((*values)[0].text() == "@setDataFrame") values->erase(values->begin());
  if (values->empty() || (*values)[0].text() != "onMetaData") return {};
  auto encoded = encodeData(*values);
  return encoded ? *encoded : std::string();
}
}  // namespace

void LiveStream::setPublisher(ServerConnection& connection, std::uint32_t streamId) {
  publisher_ = &connection;
  publisherStreamId_ = streamId;
  metadata_.clear();
  videoHeader_.clear();
  audioHeader_.clear();
  // A new publisher's times start again: those already playing follow them as they are.
  for (auto& p : players_) {
    // Frames between key frames build on earlier ones, and the old publisher's pictures cannot
    // serve for that.
    p.waitingForKeyFrame = true;
    p.epoch = 0;
  }
}

void LiveStream::clearPublisher() {
  publisher_ = nullptr;
  publisherStreamId_ = 0;
}

void LiveStream::addPlayer(ServerConnection& connection, std::uint32_t streamId) {
  // A repeated play on the same stream replaces the entry, so the player gets nothing twice.
  removePlayer(connection, streamId);
  // Joining when the last time was 60000 makes a tag at 60040 go out at 40.
  players_.push_back(Player{&connection, streamId, true, publisher_ ? lastTimestamp_ : 0});
  if (publisher_) sendHeaders(players_.back());
}

void LiveStream::removePlayer(const ServerConnection& connection, std::uint32_t streamId) {
  std::erase_if(players_, [&](const Player& p) { return p.connection == &connection && p.streamId == streamId; });
}

void LiveStream::removeConnection(const ServerConnection& connection) {
  std::erase_if(players_, [&](const Player& p) { return p.connection == &connection; });
  if (publisher_ == &connection) clearPublisher();
}

void LiveStream::sendHeaders(Player& player) const {
  if (!metadata_.empty()) player.connection->sendStreamMessage(player.streamId, MessageType::Data, 0, metadata_);
  if (!videoHeader_.empty()) player.connection->sendStreamMessage(player.streamId, MessageType::Video, 0, videoHeader_);
  if (!audioHeader_.empty()) player.connection->sendStreamMessage(player.streamId, MessageType::Audio, 0, audioHeader_);
}

std::uint32_t LiveStream::playerTime(const Player& player, std::uint32_t timestamp) {
  // Modulo 2^32, as RTMP times wrap; a tag a little older than his start (audio and video
  // interleave) goes at 0.
  const auto since = static_cast<std::int32_t>(timestamp - player.epoch);
  // With an epoch of 60000, a tag at 59980 gives -20 and goes at 0.
  return since < 0 ? 0 : static_cast<std::uint32_t>(since);
}

void LiveStream::relay(const Message& message) {
  std::string_view payload = message.payload;
  std::string rewritten;
  const MessageType type = message.type();
  lastTimestamp_ = message.header.timestamp;
  if (type == MessageType::Data) {
    rewritten = metadataForPlayers(payload);
    if (rewritten.empty()) return;  // only metadata is passed on
    metadata_ = rewritten;
    // `rewritten` is declared outside this branch because the view must stay valid through the
    // sends below.
    payload = rewritten;
  } else if (type == MessageType::Video && isVideoSequenceHeader(payload)) {
    videoHeader_ = std::string(payload);
  } else if (type == MessageType::Audio && isAudioSequenceHeader(payload)) {
    audioHeader_ = std::string(payload);
  }
  const bool keyFrame = type == MessageType::Video && !payload.empty() &&
                        (static_cast<unsigned char>(payload[0]) >> 4) == 1;
  for (auto& p : players_) {
    if (type == MessageType::Video) {
      // Only video waits; audio and metadata reach the player at once.
      if (p.waitingForKeyFrame && !keyFrame) continue;
      p.waitingForKeyFrame = false;
    }
    p.connection->sendStreamMessage(p.streamId, type, playerTime(p, message.header.timestamp), payload);
  }
}

}  // namespace rt::rtmp
