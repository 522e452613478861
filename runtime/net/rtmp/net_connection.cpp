/*
 * Drives one client connection from address to close: parse the URL, open the transport,
 * handshake, send "connect", wait for its answer, then carry calls, streams and shared objects.
 * Incoming bytes go through the session, which hands whole messages back to onMessage. Commands,
 * shared-object changes and the end after a protocol error are put in queued_ and run once the
 * session has finished with the input, so app handlers don't run inside the parser. Outgoing
 * messages pass through sendMessage and flush. The state decides what is accepted, and alive_
 * tells code still on the stack that a handler has destroyed the connection.
 */
#include "runtime/net/rtmp/net_connection.h"

#include <algorithm>
#include <random>
#include <utility>

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"

namespace rt::rtmp {
namespace {
// newTransaction counts from 2, so no call can share this number with the connect.
constexpr double kConnectTransaction = 1;

// Only app and tcUrl change from one address to another; the other fields are fixed.
amf0::Value connectObject(const RtmpUrl& url) {
  amf0::Value o = amf0::Value::object();
  o.set("app", url.app);
  o.set("flashVer", "LNX 9,0,124,2");
  o.set("tcUrl", url.tcUrl);
  o.set("fpad", false);
  o.set("capabilities", 15);
  o.set("audioCodecs", 3575);
  o.set("videoCodecs", 252);
  o.set("videoFunction", 1);
  o.set("objectEncoding", 0);
  return o;
}

// The info object of an answer: the first argument, else the command object.
const amf0::Value& answerValue(const Command& command) {
  return command.args.empty() ? command.commandObject : command.args.front();
}
}  // namespace

// Both callbacks capture this, which is why the connection can be neither copied nor assigned.
NetConnection::NetConnection(EventLoop& loop, TransportFactory& transports)
    : loop_(loop),
      transports_(transports),
      liveness_(loop, {.ping = [this](std::uint32_t timestamp) { sendPing(timestamp); },
                       .lost = [this] { linkLost(); }}) {}

// A runQueued further up the stack holds its own reference to the flag and sees it turn false.
// Streams belong to the app and may outlive the connection, so each one is told to drop its
// pointer.
NetConnection::~NetConnection() {
  *alive_ = false;
  if (closedNotice_) loop_.cancel(closedNotice_);
  for (NetStream* stream : streams_) stream->detach();
  if (transport_) transport_->close();
}

Status NetConnection::connect(std::string_view address, Arguments args) {
  // Parsed before anything is touched, so a bad address leaves an open connection as it was.
  auto url = parseRtmpUrl(address);
  if (!url) return url.error();
  if (transport_) transport_->close();
  transport_.reset();
  liveness_.stop();
  // The closed event of an earlier close() must not arrive in the middle of the new attempt.
  if (closedNotice_) loop_.cancel(closedNotice_);
  closedNotice_ = 0;
  pending_.clear();
  url_ = std::move(*url);
  uri_ = std::string(address);
  connectArgs_ = std::move(args);
  state_ = State::Connecting;
  std::random_device random;
  // The session and the Connecting state are in place before the transport opens, because
  // onTransportConnected needs both.
  session_ = std::make_unique<Session>(
      Session::Options{Session::Role::Client, static_cast<std::uint32_t>(loop_.now()), random(), kOutgoingChunkSize},
      static_cast<Session::Listener&>(*this));
  transport_ = transports_.open(url_.endpoint, static_cast<TransportHandler&>(*this));
  return {};
}

void NetConnection::onTransportConnected() {
  if (state_ != State::Connecting) return;
  state_ = State::Handshaking;
  session_->start();
  flush();
}

void NetConnection::onTransportData(std::string_view bytes) {
  if (!session_ || state_ == State::Closed) return;
  // Whatever arrives counts as a sign of life, not just answers to pings.
  liveness_.heard();
  session_->receive(bytes);
  // Output the session made while reading goes out before handlers add their own. runQueued comes
  // last because a handler may destroy the connection, after which no member may be touched.
  flush();
  runQueued();
}

// Losing the link after a successful connect reports Closed; losing it during connecting,
// handshaking or waiting for the answer reports Failed with the transport's reason. After close()
// or finish() the state is Closed and nothing more is reported.
void NetConnection::onTransportClosed(std::string_view reason) {
  if (state_ == State::Closed || state_ == State::Idle) return;
  if (state_ == State::Connected)
    finish(NetStatus::make(status::kConnectClosed, "status"));
  else
    finish(NetStatus::make(status::kConnectFailed, "error", std::string(reason)));
}

void NetConnection::onHandshakeDone() {
  state_ = State::AwaitingResult;
  sendCommand(0, chunk_streams::kCommand,
              Command{"connect", kConnectTransaction, connectObject(url_), connectArgs_});
}

void NetConnection::onProtocolError(const Error&) {
  // The session has logged the reason; the app sees the connection close.
  queued_.push_back([this] { finish(NetStatus::make(status::kConnectClosed, "status")); });
}

// The payload is a view into the reader's buffer, so commands and shared-object messages are
// decoded here and only the decoded copies are queued. Media goes straight to its stream while the
// view is still valid.
Status NetConnection::onMessage(const Message& message) {
  switch (message.type()) {
    case MessageType::Command: {
      auto command = decodeCommand(message.payload);
      if (!command) return makeError("command message: " + command.error().describe());
      return handleCommand(message.header.streamId, std::move(*command));
    }
    case MessageType::SharedObject:
      return handleSharedObject(message.payload);
    case MessageType::Data:
    case MessageType::Audio:
    case MessageType::Video: {
      auto it = std::find_if(streams_.begin(), streams_.end(),
                             [&](NetStream* s) { return s->streamId() == message.header.streamId; });
      // A stream without an id yet reports 0, so a message on stream 0 could match it by accident;
      // the explicit test rules that out.
      if (message.header.streamId == 0 || it == streams_.end()) {
        debugOut("rtmp: media or data for unknown stream " + std::to_string(message.header.streamId) + "; ignored");
        return {};
      }
      return (*it)->handleMedia(message);
    }
    default:
      return {};
  }
}

Status NetConnection::handleCommand(std::uint32_t streamId, Command command) {
  if (streamId != 0) {
    auto it = std::find_if(streams_.begin(), streams_.end(), [&](NetStream* s) { return s->streamId() == streamId; });
    // Closing a stream sets its id to 0 at once, so messages the server had already sent for it
    // end up here. They are dropped without an error.
    if (it == streams_.end()) {
      debugOut("rtmp: command \"" + command.name + "\" for unknown stream " + std::to_string(streamId) + "; ignored");
      return {};
    }
    NetStream* stream = *it;
    // The app may delete the stream before the task runs; the weak pointer expires with it.
    auto streamAlive = std::weak_ptr<bool>(stream->alive_);
    queued_.push_back([stream, streamAlive, command = std::move(command)] {
      if (!streamAlive.expired()) stream->handleCommand(command);
    });
    return {};
  }
  if (command.name == "_result" || command.name == "_error") {
    const bool isResult = command.name == "_result";
    // Transaction 1 counts as the connect answer only while one is awaited. A later answer with
    // that number falls through to pending_, which never holds 1, and is ignored.
    if (command.transactionId == kConnectTransaction && state_ == State::AwaitingResult) {
      queued_.push_back([this, command = std::move(command)] { handleConnectAnswer(command); });
      return {};
    }
    auto it = pending_.find(command.transactionId);
    if (it == pending_.end()) {
      debugOut("rtmp: answer to unknown transaction " + std::to_string(command.transactionId) + "; ignored");
      return {};
    }
    Responder responder = std::move(it->second);
    // Removed before the handler runs, so each call is answered at most once: after a first
    // "_result" for transaction 2, a second one is logged as unknown.
    pending_.erase(it);
    queued_.push_back([isResult, responder = std::move(responder), value = answerValue(command)] {
      if (isResult && responder.onResult) responder.onResult(value);
      if (!isResult && responder.onStatus) responder.onStatus(value);
    });
    return {};
  }
  // Only status on stream 0 gets here; status for a message stream was passed to that stream
  // above.
  if (command.name == "onStatus") {
    queued_.push_back([this, info = answerValue(command)] { emitStatus(NetStatus::fromInfo(info)); });
    return {};
  }
  queued_.push_back([this, command = std::move(command)] {
    const bool handled = client_.dispatch(command.name, command.args);
    // The server asked for an answer if the transaction is not 0. It gets a null result, and only
    // when the client object had a handler for the name.
    if (handled && command.transactionId != 0)
      sendCommand(0, chunk_streams::kCommand, Command{"_result", command.transactionId, amf0::Value::null(), {}});
  });
  return {};
}

// Success needs both "_result" and the Success code. Any other answer gives the app two events:
// the server's own status, or Failed if it carried no code, and then Closed from finish.
void NetConnection::handleConnectAnswer(const Command& command) {
  NetStatus status = NetStatus::fromInfo(answerValue(command));
  if (command.name == "_result" && status.code == status::kConnectSuccess) {
    // Set before the streams are told, because their createStream goes through call(), which drops
    // calls unless the state is Connected.
    state_ = State::Connected;
    liveness_.start();
    emitStatus(std::move(status));
    // Streams and shared objects made while connecting start now.
    for (NetStream* stream : std::vector<NetStream*>(streams_)) stream->onConnectionReady();
    for (auto& [name, so] : sharedObjects_) so->onConnectionReady();
    return;
  }
  if (status.code.empty()) status = NetStatus::make(status::kConnectFailed, "error");
  // The app may destroy the connection in its status handler, so the flag is held here and checked
  // before finish.
  auto alive = alive_;
  emitStatus(std::move(status));
  if (*alive) finish(NetStatus::make(status::kConnectClosed, "status"));
}

Status NetConnection::handleSharedObject(std::string_view payload) {
  auto message = decodeSharedObjectMessage(payload);
  if (!message) return makeError("shared-object message: " + message.error().describe());
  auto it = sharedObjects_.find(message->name);
  if (it == sharedObjects_.end()) {
    debugOut("rtmp: message for unknown shared object \"" + message->name + "\"; ignored");
    return {};
  }
  // The map owns the object and nothing in this class removes one, so the bare pointer holds as
  // long as the connection does.
  SharedObject* so = it->second.get();
  queued_.push_back([so, message = std::move(*message)] { so->handleMessage(message); });
  return {};
}

// The state changes first, so a close report from the transport, or a second finish, does nothing.
// Responders still waiting are dropped without being called. The event is emitted last because its
// handler may destroy the connection.
void NetConnection::finish(NetStatus status) {
  if (state_ == State::Closed) return;
  state_ = State::Closed;
  liveness_.stop();
  if (transport_) {
    transport_->close();
    // Destroyed later: this may run inside the transport's own callback.
    loop_.post([t = std::shared_ptr<Transport>(std::move(transport_))] {});
  }
  pending_.clear();
  queued_.clear();
  for (NetStream* stream : streams_) stream->onConnectionClosed();
  for (auto& [name, so] : sharedObjects_) so->onConnectionClosed();
  emitStatus(std::move(status));
}

void NetConnection::sendPing(std::uint32_t timestamp) {
  if (!session_ || state_ != State::Connected) return;
  session_->sendUserControl(UserControlEvent{UserControlType::PingRequest, timestamp, 0});
  flush();
}

void NetConnection::linkLost() {
  debugOut("rtmp: nothing from the server for " + std::to_string(LinkLiveness::kSilenceLimitMs / 1000) +
           " s; the connection counts as lost");
  finish(NetStatus::make(status::kConnectClosed, "status", "the server went silent"));
}

// Does nothing, and sends no event, on a connection that was never opened or has already ended.
void NetConnection::close() {
  if (state_ == State::Idle || state_ == State::Closed) return;
  state_ = State::Closed;
  liveness_.stop();
  if (transport_) {
    // flush does not look at the state, so output already in the session still goes out, while
    // sendMessage refuses anything new from here on.
    flush();
    transport_->close();
    transport_.reset();
  }
  pending_.clear();
  queued_.clear();
  for (NetStream* stream : streams_) stream->onConnectionClosed();
  for (auto& [name, so] : sharedObjects_) so->onConnectionClosed();
  // Posted so that the event comes after close() has returned to its caller. The id is kept so
  // that the destructor or a new connect can cancel it.
  closedNotice_ = loop_.post([this] {
    closedNotice_ = 0;
    emitStatus(NetStatus::make(status::kConnectClosed, "status"));
  });
}

void NetConnection::emitStatus(NetStatus status) {
  if (!onStatus) return;
  // The copy keeps the handler alive while it runs, even if it replaces onStatus or destroys the
  // connection.
  auto handler = onStatus;
  handler(status);
}

void NetConnection::flush() {
  if (transport_ && session_ && session_->hasOutput()) transport_->send(session_->takeOutput());
}

void NetConnection::runQueued() {
  auto alive = alive_;
  while (!queued_.empty()) {
    // Tasks may add to queued_ or clear it, which would upset a loop over it. The batch is moved
    // out first, and tasks added meanwhile form the next batch.
    auto batch = std::exchange(queued_, {});
    for (auto& task : batch) {
      task();
      if (!*alive) return;
    }
  }
  flush();
}

void NetConnection::call(std::string_view name, Responder responder, Arguments args) {
  if (state_ != State::Connected) {
    debugOut("rtmp: call \"" + std::string(name) + "\" on a connection that is not open; dropped");
    if (responder.onStatus) {
      auto info = NetStatus::make(status::kCallFailed, "error").info;
      // The failure is posted, so a responder is not called from inside call() itself. The task
      // holds only copies and does not need the connection.
      loop_.post([handler = responder.onStatus, info] { handler(info); });
    }
    return;
  }
  // Transaction 0 tells the server that no answer is wanted, and nothing is stored in pending_.
  const double id = responder.empty() ? 0 : newTransaction(std::move(responder));
  sendCommand(0, chunk_streams::kCommand, Command{std::string(name), id, amf0::Value::null(), std::move(args)});
}

double NetConnection::newTransaction(Responder responder) {
  const double id = nextTransaction_++;
  pending_.emplace(id, std::move(responder));
  return id;
}

void NetConnection::sendCommand(std::uint32_t streamId, std::uint32_t chunkStream, Command command) {
  if (!session_) return;
  auto payload = encodeCommand(command);
  if (!payload) {
    debugOut("rtmp: cannot encode \"" + command.name + "\": " + payload.error().describe());
    return;
  }
  // The length field stays 0 here; the payload view carries the size.
  sendMessage(chunkStream, MessageHeader{0, 0, typeId(MessageType::Command), streamId}, *payload);
}

void NetConnection::sendMessage(std::uint32_t chunkStream, const MessageHeader& header, std::string_view payload) {
  // Requiring Connected would be too strict, since the connect command itself is sent while its
  // answer is still awaited.
  if (!session_ || state_ == State::Closed) return;
  session_->send(chunkStream, header, payload);
  flush();
}

void NetConnection::sendSharedObject(const SharedObjectMessage& message) {
  auto payload = encodeSharedObjectMessage(message);
  if (!payload) {
    debugOut("rtmp: cannot encode shared-object message: " + payload.error().describe());
    return;
  }
  sendMessage(chunk_streams::kCommand, MessageHeader{0, 0, typeId(MessageType::SharedObject), 0}, *payload);
}

// The connection owns the object. The persistent flag matters only on the call that makes it;
// later calls with the same name get the existing object whatever they pass. With 256 objects
// present, a new name gives null while known names still work.
SharedObject* NetConnection::sharedObject(std::string_view name, bool persistent) {
  if (auto it = sharedObjects_.find(name); it != sharedObjects_.end()) return it->second.get();
  if (sharedObjects_.size() >= limits::kMaxSharedObjects) {
    debugOut("rtmp: more than " + std::to_string(limits::kMaxSharedObjects) + " shared objects on a connection");
    return nullptr;
  }
  auto so = std::unique_ptr<SharedObject>(new SharedObject(*this, std::string(name), persistent));
  return sharedObjects_.emplace(std::string(name), std::move(so)).first->second.get();
}

// The list holds bare pointers, so a stream must take itself off before it dies, as its destructor
// does.
void NetConnection::registerStream(NetStream* stream) { streams_.push_back(stream); }

void NetConnection::unregisterStream(NetStream* stream) { std::erase(streams_, stream); }

}  // namespace rt::rtmp
