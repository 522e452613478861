/*
 * Holds the connections, shared objects and live streams, and finds the latter two by application
 * and name. open() registers a connection and forget() drops it again; objects and streams are
 * made on demand, and dropIfUnused() erases those no longer needed. Pointers and references to
 * them are valid only until that erase.
 */
#include "runtime/net/rtmp/media_server.h"

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/net_status.h"

namespace rt::rtmp {

void ServerApplication::onCall(ServerConnection& client, const std::string& name, double transactionId,
                               const Arguments&) {
  debugOut("rtmp: no server handler for call \"" + name + "\"; ignored");
  // Transaction id 0 means that no answer is expected, so only other ids get the error.
  if (transactionId != 0) client.sendError(transactionId, NetStatus::make(status::kCallFailed, "error").info);
}

MediaServer::MediaServer(EventLoop& loop, ServerApplication& application) : loop_(loop), application_(application) {}

MediaServer::~MediaServer() {
  // Loops over a copy whose shared pointers keep the connections alive, so forget() may erase from
  // the map meanwhile.
  for (auto& connection : connections()) connection->close();
}

std::shared_ptr<ServerConnection> MediaServer::open(ServerConnection::SendBytes send,
                                                    ServerConnection::CloseTransport close) {
  const std::uint64_t id = nextId_++;
  auto connection = std::make_shared<ServerConnection>(*this, id, std::move(send), std::move(close));
  connections_.emplace(id, connection);
  return connection;
}

void MediaServer::forget(ServerConnection& connection) { connections_.erase(connection.id()); }

std::vector<std::shared_ptr<ServerConnection>> MediaServer::connections() const {
  std::vector<std::shared_ptr<ServerConnection>> out;
  for (const auto& [id, c] : connections_) out.push_back(c);
  return out;
}

std::string MediaServer::key(std::string_view app, std::string_view name) {
  std::string k(app);
  // The zero byte keeps the parts apart: without it, "a" with "bc" and "ab" with "c" would share a
  // key.
  k += '\0';
  k += name;
  return k;
}

ServerSharedObject* MediaServer::sharedObject(std::string_view app, std::string_view name, bool create,
                                              bool persistent) {
  const std::string k = key(app, name);
  // An object already there is returned as it is; `persistent` counts only when one is made.
  if (auto it = sharedObjects_.find(k); it != sharedObjects_.end()) return it->second.get();
  if (!create) return nullptr;
  return sharedObjects_.emplace(k, std::make_unique<ServerSharedObject>(std::string(name), persistent))
      .first->second.get();
}

void MediaServer::dropIfUnused(std::string_view app, ServerSharedObject& so) {
  // Non-persistent objects end with their last client.
  if (so.persistent() || !so.subscribers().empty()) return;
  sharedObjects_.erase(key(app, so.name()));
}

LiveStream* MediaServer::liveStream(std::string_view app, std::string_view name) {
  auto it = streams_.find(key(app, name));
  return it == streams_.end() ? nullptr : it->second.get();
}

LiveStream& MediaServer::liveStreamFor(std::string_view app, std::string_view name) {
  auto& slot = streams_[key(app, name)];
  if (!slot) slot = std::make_unique<LiveStream>(std::string(name));
  return *slot;
}

void MediaServer::dropIfUnused(std::string_view app, LiveStream& stream) {
  // `stream` is destroyed here if it has neither publisher nor players; the caller must not use it
  // afterwards.
  if (stream.empty()) streams_.erase(key(app, stream.name()));
}

}  // namespace rt::rtmp
