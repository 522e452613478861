/*
 * Runs the server side of one client connection. Bytes from the transport go through receive()
 * into the session, which hands back whole messages through onMessage; these become commands,
 * shared-object events or media for a live stream. A connect is passed to the application, and
 * until accept() is called other commands, stream commands and shared-object messages are ignored.
 * Answers are written into the session and pushed out by flush(). The various ways to end the
 * connection meet in shutDown(), which undoes streams and shared objects once.
 */
#include "runtime/net/rtmp/server_connection.h"

#include <algorithm>
#include <random>

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_status.h"

namespace rt::rtmp {
namespace {
constexpr std::uint32_t kServerWindow = 2'500'000;

amf0::Value info(std::string_view code, std::string_view level, std::string_view description) {
  amf0::Value v = amf0::Value::object();
  v.set("level", level);
  v.set("code", code);
  v.set("description", description);
  return v;
}

// Calls that publishing tools send around publish and play; they need no more than an answer.
bool isAnsweredWithoutEffect(const std::string& name) {
  return name == "releaseStream" || name == "FCPublish" || name == "FCUnpublish" || name == "FCSubscribe" ||
         name == "getStreamLength" || name == "checkBandwidth" || name == "_checkbw";
}

// Audio and video get chunk streams of their own; other message types share the general one.
std::uint32_t chunkStreamFor(MessageType type) {
  if (type == MessageType::Audio) return chunk_streams::kAudio;
  if (type == MessageType::Video) return chunk_streams::kVideo;
  return chunk_streams::kStream;
}
}  // namespace

// The session keeps a reference to this object as its listener. Bytes produced by start() wait in
// the session's output until a flush, such as the one that ends receive().
ServerConnection::ServerConnection(MediaServer& server, std::uint64_t id, SendBytes send, CloseTransport close)
    : server_(server),
      id_(id),
      send_(std::move(send)),
      closeTransport_(std::move(close)),
      session_({Session::Role::Server, static_cast<std::uint32_t>(server.loop().now()), std::random_device{}(),
                kOutgoingChunkSize},
               static_cast<Session::Listener&>(*this)) {
  session_.start();
}

ServerConnection::~ServerConnection() = default;

void ServerConnection::receive(std::string_view bytes) {
  if (closed_) return;
  const auto self = shared_from_this();  // a handler may close and forget this connection
  session_.receive(bytes);
  flush();
}

void ServerConnection::transportClosed() { shutDown(false); }

void ServerConnection::close() { shutDown(true); }

void ServerConnection::onProtocolError(const Error&) { shutDown(true); }

// Takes the connection down once; later or nested calls return at the closed_ check. The
// connection must be owned by a shared_ptr, since shared_from_this() keeps it alive until forget()
// has returned.
void ServerConnection::shutDown(bool closeTransport) {
  if (closed_) return;
  const auto self = shared_from_this();
  // Flushing has to come before closed_ is set, because flush() sends nothing afterwards. Setting
  // closed_ before the cleanup makes sends to this client during the cleanup do nothing.
  flush();
  closed_ = true;
  for (auto& stream : streams_) stopStream(stream);
  streams_.clear();
  // The list is emptied before the loop, so code reached from leave() or dropIfUnused() finds no
  // joined objects here. The object must be left before the server is asked to drop it.
  for (ServerSharedObject* so : std::exchange(joined_, {})) {
    so->leave(*this);
    server_.dropIfUnused(app_, *so);
  }
  // The application hears of a disconnect only for a connection it accepted, so a refused connect
  // ends without onDisconnect.
  if (accepted_) server_.application().onDisconnect(*this);
  // False when the transport itself reported the close, as there is nothing left to close then.
  if (closeTransport && closeTransport_) closeTransport_();
  server_.forget(*this);
}

void ServerConnection::flush() {
  if (!closed_ && send_ && session_.hasOutput()) send_(session_.takeOutput());
}

// An error returned from here goes back to the session as the result of the message. Messages that
// are merely unexpected return success, so they do not count as protocol errors.
Status ServerConnection::onMessage(const Message& message) {
  if (closed_) return {};
  switch (message.type()) {
    case MessageType::Command: {
      auto command = decodeCommand(message.payload);
      if (!command) return makeError("command message: " + command.error().describe());
      return handleCommand(message.header.streamId, *command);
    }
    case MessageType::SharedObject:
      return handleSharedObject(message.payload);
    case MessageType::Audio:
    case MessageType::Video:
    case MessageType::Data: {
      StreamState* stream = findStream(message.header.streamId);
      // Media is relayed only from a message stream that is publishing; on another stream, or an
      // unknown one, it is dropped without a log line.
      if (stream && stream->publishing) stream->publishing->relay(message);
      return {};
    }
    default:
      return {};
  }
}

// Message stream 0 stands for the connection itself; commands on other ids go to
// handleStreamCommand. The order of the checks matters: connect is taken before the accepted_
// test, which holds back the rest.
Status ServerConnection::handleCommand(std::uint32_t streamId, const Command& command) {
  if (streamId != 0) return handleStreamCommand(streamId, command);
  if (command.name == "connect") {
    if (connectSeen_) {
      debugOut("rtmp: second connect on one connection; ignored");
      return {};
    }
    // Set, together with the connect data below, before onConnect, so that the application may
    // call accept() or reject() from inside it. accept() does nothing while connectSeen_ is false,
    // and both answer with connectTransaction_.
    connectSeen_ = true;
    connectTransaction_ = command.transactionId;
    connectObject_ = command.commandObject;
    app_ = connectObject_["app"].asString();
    connectArgs_ = command.args;
    server_.application().onConnect(*this);
    return {};
  }
  if (!accepted_) {
    debugOut("rtmp: \"" + command.name + "\" before the connect was accepted; ignored");
    return {};
  }
  // call() sends with transaction id 0, so no answer from the client is being waited for.
  if (command.name == "_result" || command.name == "_error") return {};
  if (command.name == "createStream") {
    if (streams_.size() >= limits::kMaxStreams) {
      sendError(command.transactionId, info(status::kCallFailed, "error", "too many streams"));
      return {};
    }
    // Ids count up from 1 and a deleted id is not handed out again. Id 0 stays free because it
    // means the connection. For example, create, create, delete 1, create leaves streams 2 and 3.
    streams_.push_back(StreamState{nextStreamId_++});
    sendResult(command.transactionId, amf0::Value(static_cast<double>(streams_.back().id)));
    return {};
  }
  if (command.name == "deleteStream") {
    // Without an argument the id becomes 0, which matches no stream, so the command has no effect.
    const auto id = static_cast<std::uint32_t>(command.args.empty() ? 0 : command.args[0].asInt(0));
    if (StreamState* stream = findStream(id)) {
      // Stop before erasing: stopStream needs the entry to detach it from its live stream, and the
      // erase invalidates the pointer.
      stopStream(*stream);
      std::erase_if(streams_, [id](const StreamState& s) { return s.id == id; });
    }
    return {};
  }
  if (isAnsweredWithoutEffect(command.name)) {
    if (command.transactionId != 0) sendResult(command.transactionId, amf0::Value::null());
    return {};
  }
  server_.application().onCall(*this, command.name, command.transactionId, command.args);
  return {};
}

// The pointer leads into streams_ and is valid only until a stream is added or erased.
ServerConnection::StreamState* ServerConnection::findStream(std::uint32_t id) {
  for (auto& s : streams_)
    if (s.id == id) return &s;
  return nullptr;
}

// Ends whatever the message stream does, playing or publishing, but leaves its entry in streams_.
// Each pointer is set to null before anything else happens, so a nested call finds nothing left to
// stop. An idle stream passes through unchanged.
void ServerConnection::stopStream(StreamState& stream) {
  if (LiveStream* live = std::exchange(stream.playing, nullptr)) {
    live->removePlayer(*this, stream.id);
    server_.dropIfUnused(app_, *live);
  }
  if (LiveStream* live = std::exchange(stream.publishing, nullptr)) {
    // The publisher is cleared first, then the players are told, then this client, then the
    // application. dropIfUnused comes last because the live stream is used up to that point and
    // may be gone after it.
    live->clearPublisher();
    live->forEachPlayer([&](ServerConnection& player, std::uint32_t playerStream) {
      player.sendStreamStatus(playerStream, status::kPlayUnpublishNotify, "status", live->name() + " is now unpublished.");
    });
    // During shutDown closed_ is already true, so the departing client gets no status while the
    // players still do.
    if (!closed_)
      sendStreamStatus(stream.id, status::kUnpublishSuccess, "status", live->name() + " is now unpublished.");
    server_.application().onPublishStop(*this, *live);
    server_.dropIfUnused(app_, *live);
  }
}

// Handles commands on a stream made by createStream. Before the connect is accepted no stream is
// looked up, so such commands are logged and ignored like those on an unknown id.
Status ServerConnection::handleStreamCommand(std::uint32_t streamId, const Command& command) {
  StreamState* stream = accepted_ ? findStream(streamId) : nullptr;
  if (!stream) {
    debugOut("rtmp: \"" + command.name + "\" on unknown stream " + std::to_string(streamId) + "; ignored");
    return {};
  }
  const std::string name = command.args.empty() ? std::string() : command.args[0].asString();
  if (command.name == "publish") {
    // A stream has one use at a time: a new publish ends its earlier playing or publishing before
    // the name is checked.
    stopStream(*stream);
    LiveStream& live = server_.liveStreamFor(app_, name);
    // The tests run left to right, so the application is asked only about a non-empty name that
    // has no publisher. As the live stream was already fetched above, the refusal also has to
    // offer it to dropIfUnused.
    if (name.empty() || live.published() || !server_.application().allowPublish(*this, name)) {
      sendStreamStatus(streamId, status::kPublishBadName, "error", name + " is already published.");
      server_.dropIfUnused(app_, live);
      return {};
    }
    // The publisher is set before any status goes out, so the name already counts as taken if a
    // send or callback leads to another publish.
    live.setPublisher(*this, streamId);
    stream->publishing = &live;
    sendUserControl(UserControlType::StreamBegin, streamId);
    sendStreamStatus(streamId, status::kPublishStart, "status", name + " is now published.");
    live.forEachPlayer([&](ServerConnection& player, std::uint32_t playerStream) {
      player.sendStreamStatus(playerStream, status::kPlayPublishNotify, "status", name + " is now published.");
    });
    server_.application().onPublishStart(*this, live);
    return {};
  }
  if (command.name == "play") {
    stopStream(*stream);
    if (name.empty()) {
      sendStreamStatus(streamId, status::kPlayStreamNotFound, "error", "No stream name.");
      return {};
    }
    // Nothing is sent here on a refusal. The application receives the stream id and can send a
    // status of its own.
    if (!server_.application().allowPlay(*this, streamId, name)) return {};
    LiveStream& live = server_.liveStreamFor(app_, name);
    sendUserControl(UserControlType::StreamBegin, streamId);
    sendStreamStatus(streamId, status::kPlayReset, "status", "Playing and resetting " + name + ".");
    sendStreamStatus(streamId, status::kPlayStart, "status", "Started playing " + name + ".");
    // The player is added after the begin, reset and start messages, so whatever the live stream
    // sends it follows the start status.
    stream->playing = &live;
    live.addPlayer(*this, streamId);
    return {};
  }
  // Unlike deleteStream, this keeps the entry, so the client can publish or play again on the same
  // id.
  if (command.name == "closeStream" || command.name == "FCUnpublish") {
    stopStream(*stream);
    return {};
  }
  if (command.name == "receiveAudio" || command.name == "receiveVideo" || command.name == "pause") return {};
  debugOut("rtmp: stream command \"" + command.name + "\" not handled; ignored");
  return {};
}

// Applies the events of one message in order. All of them concern one object name, so the joined
// object is looked up once and `so` is then kept current: Use sets it and Release clears it. A
// message with Use and then RequestChange therefore works, while a change after Release is logged
// and ignored.
Status ServerConnection::handleSharedObject(std::string_view payload) {
  auto message = decodeSharedObjectMessage(payload);
  if (!message) return makeError("shared-object message: " + message.error().describe());
  if (!accepted_) {
    debugOut("rtmp: shared-object message before the connect was accepted; ignored");
    return {};
  }
  auto joinedIt = std::find_if(joined_.begin(), joined_.end(),
                               [&](ServerSharedObject* so) { return so->name() == message->name; });
  ServerSharedObject* so = joinedIt == joined_.end() ? nullptr : *joinedIt;
  for (const auto& event : message->events) {
    // An earlier event can send data or call the application, and either may close this
    // connection. shutDown has then left the objects, so `so` must not be used again.
    if (closed_) return {};
    if (event.type == SharedObjectEventType::Use) {
      // The application is asked only for the first Use. A refusal also skips the remaining events
      // of the message.
      if (!so && !server_.application().allowSharedObjectUse(*this, message->name)) return {};
      if (!so) {
        if (joined_.size() >= limits::kMaxSharedObjects)
          return makeError("more than " + std::to_string(limits::kMaxSharedObjects) + " shared objects joined");
        so = server_.sharedObject(app_, message->name, true, message->persistent);
        joined_.push_back(so);
      }
      // Also reached by a repeated Use, which adds no second subscription but sends the current
      // slots again.
      so->join(*this);
      continue;
    }
    if (!so) {
      debugOut("rtmp: event for shared object \"" + message->name + "\" not joined; ignored");
      continue;
    }
    switch (event.type) {
      case SharedObjectEventType::Release:
        // dropIfUnused may end the object's life, so it comes after the last use, and the pointer
        // is cleared for the events that follow.
        std::erase(joined_, so);
        so->leave(*this);
        server_.dropIfUnused(app_, *so);
        so = nullptr;
        break;
      case SharedObjectEventType::RequestChange:
        so->requestChange(*this, event.name, event.value);
        break;
      case SharedObjectEventType::RequestRemove:
        so->requestRemove(*this, event.name);
        break;
      case SharedObjectEventType::SendMessage:
        // The message goes to all subscribers, the sender included, before the application sees
        // it.
        so->send(event.name, event.args);
        server_.application().onSharedObjectMessage(*this, *so, event.name, event.args);
        break;
      default:
        debugOut("rtmp: shared-object event " + std::to_string(static_cast<int>(event.type)) +
                 " from a client; ignored");
        break;
    }
  }
  return {};
}

// Answers the connect once; calls before a connect, after an earlier accept or after the close do
// nothing. The window, bandwidth and stream-begin messages go out ahead of the "_result", which
// carries the transaction id of the connect.
void ServerConnection::accept() {
  if (accepted_ || closed_ || !connectSeen_) return;
  accepted_ = true;
  session_.sendWindowAckSize(kServerWindow);
  session_.sendPeerBandwidth(PeerBandwidth{kServerWindow, PeerBandwidthLimit::Dynamic});
  sendUserControl(UserControlType::StreamBegin, 0);
  amf0::Value properties = amf0::Value::object();
  properties.set("capabilities", 31);
  properties.set("mode", 1);
  amf0::Value result = info(status::kConnectSuccess, "status", "Connection succeeded.");
  result.set("objectEncoding", 0);
  sendCommand(0, Command{"_result", connectTransaction_, std::move(properties), {std::move(result)}});
}

void ServerConnection::reject(amf0::Value application, std::string description) {
  if (closed_) return;
  amf0::Value result = info(status::kConnectRejected, "error", description);
  // An undefined value leaves the property out of the result.
  if (!application.isUndefined()) result.set("application", std::move(application));
  sendCommand(0, Command{"_error", connectTransaction_, amf0::Value::null(), {std::move(result)}});
  // The "_error" has been flushed by sendCommand by now; after close() it could no longer be sent.
  close();
}

// Transaction id 0 tells the client that no answer is wanted.
void ServerConnection::call(std::string_view name, Arguments args) {
  sendCommand(0, Command{std::string(name), 0, amf0::Value::null(), std::move(args)});
}

void ServerConnection::sendResult(double transactionId, amf0::Value result) {
  if (transactionId == 0) return;
  sendCommand(0, Command{"_result", transactionId, amf0::Value::null(), {std::move(result)}});
}

void ServerConnection::sendError(double transactionId, amf0::Value errorInfo) {
  if (transactionId == 0) return;
  sendCommand(0, Command{"_error", transactionId, amf0::Value::null(), {std::move(errorInfo)}});
}

// Commands leave through here. One that cannot be encoded is logged and dropped, and the
// connection stays open.
void ServerConnection::sendCommand(std::uint32_t streamId, const Command& command) {
  if (closed_) return;
  auto payload = encodeCommand(command);
  if (!payload) {
    debugOut("rtmp: cannot encode \"" + command.name + "\": " + payload.error().describe());
    return;
  }
  session_.send(streamId == 0 ? chunk_streams::kCommand : chunk_streams::kStream,
                MessageHeader{0, 0, typeId(MessageType::Command), streamId}, *payload);
  flush();
}

void ServerConnection::sendSharedObject(const SharedObjectMessage& message) {
  auto payload = encodeSharedObjectMessage(message);
  if (!payload) {
    debugOut("rtmp: cannot encode shared-object message: " + payload.error().describe());
    return;
  }
  sendSharedObjectPayload(*payload);
}

// Takes an encoded message, so a shared object can encode a change once and send the same bytes to
// many clients. It uses the chunk stream of the connection's commands.
void ServerConnection::sendSharedObjectPayload(std::string_view payload) {
  if (closed_) return;
  session_.send(chunk_streams::kCommand, MessageHeader{0, 0, typeId(MessageType::SharedObject), 0}, payload);
  flush();
}

void ServerConnection::sendStreamMessage(std::uint32_t streamId, MessageType type, std::uint32_t timestamp,
                                         std::string_view payload) {
  if (closed_) return;
  session_.send(chunkStreamFor(type), MessageHeader{timestamp, 0, typeId(type), streamId}, payload);
  flush();
}

void ServerConnection::sendStreamStatus(std::uint32_t streamId, std::string_view code, std::string_view level,
                                        std::string_view description) {
  amf0::Value status = info(code, level, description);
  sendCommand(streamId, Command{"onStatus", 0, amf0::Value::null(), {std::move(status)}});
}

void ServerConnection::sendUserControl(UserControlType type, std::uint32_t value) {
  if (closed_) return;
  session_.sendUserControl(UserControlEvent{type, value, 0});
  flush();
}

}  // namespace rt::rtmp
