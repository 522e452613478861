#pragma once
// One live stream name on the server: its publisher, its players, and the headers a
// late player needs (metadata and the codecs' sequence headers). A player joining a
// running stream gets those at his stream's time 0, then video from the next key frame
// on, with the times counted from when he joined: a player's stream starts at 0, so
// readers that take a data message after time 0 for a stream of its own see none.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/rtmp/message.h"

namespace rt::rtmp {

class ServerConnection;

class LiveStream {
 public:
  explicit LiveStream(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  bool published() const { return publisher_ != nullptr; }
  ServerConnection* publisher() const { return publisher_; }
  std::uint32_t publisherStreamId() const { return publisherStreamId_; }
  std::size_t playerCount() const { return players_.size(); }
  bool empty() const { return !publisher_ && players_.empty(); }

  void setPublisher(ServerConnection& connection, std::uint32_t streamId);
  void clearPublisher();
  bool isPublisher(const ServerConnection& connection, std::uint32_t streamId) const {
    return publisher_ == &connection && publisherStreamId_ == streamId;
  }

  void addPlayer(ServerConnection& connection, std::uint32_t streamId);
  void removePlayer(const ServerConnection& connection, std::uint32_t streamId);
  void removeConnection(const ServerConnection& connection);
  template <class F>
  void forEachPlayer(F&& f) const {
    for (const auto& p : std::vector<Player>(players_)) f(*p.connection, p.streamId);
  }

  // Audio, video or data from the publisher, passed to every player.
  void relay(const Message& message);

 private:
  struct Player {
    ServerConnection* connection;
    std::uint32_t streamId;
    bool waitingForKeyFrame;
    std::uint32_t epoch;  // the publisher's time at which this player's stream began
  };

  void sendHeaders(Player& player) const;
  // The publisher's `timestamp` on the player's own clock (never before his time 0).
  static std::uint32_t playerTime(const Player& player, std::uint32_t timestamp);

  std::string name_;
  ServerConnection* publisher_ = nullptr;
  std::uint32_t publisherStreamId_ = 0;
  std::vector<Player> players_;
  std::string metadata_;     // an onMetaData data message
  std::string videoHeader_;  // AVC sequence header
  std::string audioHeader_;  // AAC sequence header
  std::uint32_t lastTimestamp_ = 0;
};

}  // namespace rt::rtmp
