#pragma once
// The server role of one client connection: the engine session plus the server's side
// of connect, calls, streams (create, publish, play, close, delete) and shared objects.
// The application decides on connects and answers calls; see media_server.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"
#include "runtime/net/rtmp/client_object.h"
#include "runtime/net/rtmp/command_message.h"
#include "runtime/net/rtmp/session.h"
#include "runtime/net/rtmp/shared_object_message.h"

namespace rt::rtmp {

class LiveStream;
class MediaServer;
class ServerSharedObject;

class ServerConnection final : public std::enable_shared_from_this<ServerConnection>, private Session::Listener {
 public:
  using SendBytes = std::function<void(std::string_view bytes)>;
  using CloseTransport = std::function<void()>;

  ServerConnection(MediaServer& server, std::uint64_t id, SendBytes send, CloseTransport close);
  ~ServerConnection() override;

  // From the transport.
  void receive(std::string_view bytes);
  void transportClosed();

  // The application's answers to a connect.
  void accept();
  // Refuses with "NetConnection.Connect.Rejected", the application's result object
  // attached, then closes.
  void reject(amf0::Value application, std::string description = "Connection failed.");

  // Calls a method on the client's client object.
  void call(std::string_view name, Arguments args);
  template <class... A>
  void callClient(std::string_view name, A&&... values) {
    call(name, rt::rtmp::args(std::forward<A>(values)...));
  }
  // Answers a call that asked for an answer (transaction id not 0).
  void sendResult(double transactionId, amf0::Value result);
  void sendError(double transactionId, amf0::Value info);

  void close();
  bool closed() const { return closed_; }
  bool accepted() const { return accepted_; }

  std::uint64_t id() const { return id_; }
  const std::string& app() const { return app_; }
  const amf0::Value& connectObject() const { return connectObject_; }
  const Arguments& connectArgs() const { return connectArgs_; }

  // For the shared objects and live streams of the server.
  void sendSharedObject(const SharedObjectMessage& message);
  void sendSharedObjectPayload(std::string_view payload);
  void sendStreamMessage(std::uint32_t streamId, MessageType type, std::uint32_t timestamp, std::string_view payload);
  void sendStreamStatus(std::uint32_t streamId, std::string_view code, std::string_view level,
                        std::string_view description);
  void sendUserControl(UserControlType type, std::uint32_t value);

 private:
  void onHandshakeDone() override {}
  Status onMessage(const Message& message) override;
  void onProtocolError(const Error& error) override;

  Status handleCommand(std::uint32_t streamId, const Command& command);
  Status handleStreamCommand(std::uint32_t streamId, const Command& command);
  Status handleSharedObject(std::string_view payload);
  void sendCommand(std::uint32_t streamId, const Command& command);
  void flush();
  void shutDown(bool closeTransport);

  MediaServer& server_;
  std::uint64_t id_;
  SendBytes send_;
  CloseTransport closeTransport_;
  Session session_;
  bool connectSeen_ = false;
  bool accepted_ = false;
  bool closed_ = false;
  double connectTransaction_ = 1;
  std::string app_;
  amf0::Value connectObject_;
  Arguments connectArgs_;
  struct StreamState {
    std::uint32_t id;
    LiveStream* publishing = nullptr;
    LiveStream* playing = nullptr;
  };
  StreamState* findStream(std::uint32_t id);
  void stopStream(StreamState& stream);
  std::vector<StreamState> streams_;  // message streams handed out by createStream
  std::uint32_t nextStreamId_ = 1;
  std::vector<ServerSharedObject*> joined_;
};

}  // namespace rt::rtmp
