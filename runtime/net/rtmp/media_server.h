#pragma once
// The server role of the engine: connections, shared objects and live streams, with an
// application that decides on connects and answers calls. Sans-IO like the rest: a
// transport hands each accepted socket's bytes to the connection that open() returns.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/live_stream.h"
#include "runtime/net/rtmp/server_connection.h"
#include "runtime/net/rtmp/server_shared_object.h"

namespace rt::rtmp {

class ServerApplication {
 public:
  virtual ~ServerApplication() = default;
  // Decide with client.accept() or client.reject(...), now or later. Accepts by default.
  virtual void onConnect(ServerConnection& client) { client.accept(); }
  // A call on the connection. Unknown calls are ignored with a debug line.
  virtual void onCall(ServerConnection& client, const std::string& name, double transactionId, const Arguments& args);
  virtual void onDisconnect(ServerConnection&) {}
  // A message sent to a shared object, after it went to every joined client.
  virtual void onSharedObjectMessage(ServerConnection&, ServerSharedObject&, const std::string&, const Arguments&) {}
  // Whether `client` may publish `name`; refused names get "NetStream.Publish.BadName".
  virtual bool allowPublish(ServerConnection&, const std::string&) { return true; }
  // Whether `client` may play `name` on its message stream `streamId`, and join the shared
  // object `name`. A refusal gets no answer from the engine: the application gives its own.
  virtual bool allowPlay(ServerConnection&, std::uint32_t, const std::string&) { return true; }
  virtual bool allowSharedObjectUse(ServerConnection&, const std::string&) { return true; }
  virtual void onPublishStart(ServerConnection&, LiveStream&) {}
  virtual void onPublishStop(ServerConnection&, LiveStream&) {}
};

class MediaServer {
 public:
  MediaServer(EventLoop& loop, ServerApplication& application);
  ~MediaServer();

  // A new client connection; `send` puts bytes on its wire, `close` closes it.
  std::shared_ptr<ServerConnection> open(ServerConnection::SendBytes send, ServerConnection::CloseTransport close);

  // The shared object `name` of application `app`; made when `create` is set.
  ServerSharedObject* sharedObject(std::string_view app, std::string_view name, bool create = false,
                                   bool persistent = false);
  LiveStream* liveStream(std::string_view app, std::string_view name);
  std::vector<std::shared_ptr<ServerConnection>> connections() const;

  ServerApplication& application() { return application_; }
  EventLoop& loop() { return loop_; }

 private:
  friend class ServerConnection;
  void forget(ServerConnection& connection);
  void dropIfUnused(std::string_view app, ServerSharedObject& so);
  LiveStream& liveStreamFor(std::string_view app, std::string_view name);
  void dropIfUnused(std::string_view app, LiveStream& stream);
  static std::string key(std::string_view app, std::string_view name);

  EventLoop& loop_;
  ServerApplication& application_;
  std::uint64_t nextId_ = 1;
  std::map<std::uint64_t, std::shared_ptr<ServerConnection>> connections_;
  std::map<std::string, std::unique_ptr<ServerSharedObject>> sharedObjects_;
  std::map<std::string, std::unique_ptr<LiveStream>> streams_;
};

}  // namespace rt::rtmp
