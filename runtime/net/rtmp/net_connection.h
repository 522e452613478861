#pragma once
// A client connection to a media server, in the shape the app's runtime has:
// connect(address, args...), call(name, responder, args...), a client object for the
// server's calls, status events, shared objects by name, streams, close().
// Runs on an event loop over a transport; all events arrive on the loop. While connected
// it pings the server and closes a link that has gone silent (link_liveness.h): that
// ends as a close by the server does, with "NetConnection.Connect.Closed".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/core/result.h"
#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/command_message.h"
#include "runtime/net/rtmp/link_liveness.h"
#include "runtime/net/rtmp/net_status.h"
#include "runtime/net/rtmp/rtmp_url.h"
#include "runtime/net/rtmp/session.h"
#include "runtime/net/rtmp/shared_object_message.h"
#include "runtime/net/rtmp/transport.h"

namespace rt::rtmp {

class NetStream;
class SharedObject;

// Handlers for the answer to one call; either may be empty.
struct Responder {
  std::function<void(const amf0::Value& result)> onResult;
  std::function<void(const amf0::Value& info)> onStatus;

  bool empty() const { return !onResult && !onStatus; }
};

// Chunk streams of what we send.
namespace chunk_streams {
constexpr std::uint32_t kCommand = 3;
constexpr std::uint32_t kAudio = 4;
constexpr std::uint32_t kVideo = 6;
constexpr std::uint32_t kStream = 8;  // commands and data on a message stream
}  // namespace chunk_streams

class NetConnection final : private TransportHandler, private Session::Listener {
 public:
  NetConnection(EventLoop& loop, TransportFactory& transports);
  ~NetConnection() override;
  NetConnection(const NetConnection&) = delete;
  NetConnection& operator=(const NetConnection&) = delete;

  // Starts connecting; a bad address gives an error and no events. An open connection
  // is closed first.
  Status connect(std::string_view address, Arguments args = {});
  template <class... A>
  Status connect(std::string_view address, A&&... values) {
    return connect(address, rt::rtmp::args(std::forward<A>(values)...));
  }

  // Sends a call; with an empty responder no answer is asked for.
  void call(std::string_view name, Responder responder, Arguments args = {});
  template <class... A>
  void call(std::string_view name, Responder responder, A&&... values) {
    call(name, std::move(responder), rt::rtmp::args(std::forward<A>(values)...));
  }

  // Closes the transport; "NetConnection.Connect.Closed" follows on the loop.
  void close();

  bool connected() const { return state_ == State::Connected; }
  const std::string& uri() const { return uri_; }
  ClientObject& client() { return client_; }
  std::function<void(const NetStatus&)> onStatus;

  // The remote shared object of that name on this connection, made on first use; null
  // when the connection already has the most it may.
  SharedObject* sharedObject(std::string_view name, bool persistent = false);

  EventLoop& loop() { return loop_; }

 private:
  friend class NetStream;
  friend class SharedObject;

  enum class State { Idle, Connecting, Handshaking, AwaitingResult, Connected, Closed };

  // TransportHandler
  void onTransportConnected() override;
  void onTransportData(std::string_view bytes) override;
  void onTransportClosed(std::string_view reason) override;
  // Session::Listener
  void onHandshakeDone() override;
  Status onMessage(const Message& message) override;
  void onProtocolError(const Error& error) override;

  Status handleCommand(std::uint32_t streamId, Command command);
  void handleConnectAnswer(const Command& command);
  Status handleSharedObject(std::string_view payload);
  void finish(NetStatus status);  // the connection ends with this event
  void sendPing(std::uint32_t timestamp);
  void linkLost();
  void emitStatus(NetStatus status);
  void flush();
  // Runs what the last input produced, unless a handler destroyed the connection.
  void runQueued();

  // For streams and shared objects.
  void sendCommand(std::uint32_t streamId, std::uint32_t chunkStream, Command command);
  void sendMessage(std::uint32_t chunkStream, const MessageHeader& header, std::string_view payload);
  void sendSharedObject(const SharedObjectMessage& message);
  double newTransaction(Responder responder);
  void registerStream(NetStream* stream);
  void unregisterStream(NetStream* stream);

  EventLoop& loop_;
  TransportFactory& transports_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<Session> session_;
  State state_ = State::Idle;
  std::string uri_;
  RtmpUrl url_;
  Arguments connectArgs_;
  ClientObject client_{"connection"};
  double nextTransaction_ = 2;  // 1 is the connect
  std::map<double, Responder> pending_;
  std::vector<NetStream*> streams_;
  std::map<std::string, std::unique_ptr<SharedObject>, std::less<>> sharedObjects_;
  std::vector<std::function<void()>> queued_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  TaskId closedNotice_ = 0;
  LinkLiveness liveness_;
};

}  // namespace rt::rtmp
