/*
 * Turns a play or publish request into commands on a server stream, and moves media between that
 * stream and the sink or sources. The request is only remembered at first: createStream must be
 * answered with an id before start() can send it. Publishing begins when the server's
 * Publish.Start arrives, and only then do the sources capture. The connection calls in for
 * readiness, closing and messages, and a null connection_ means it was destroyed first.
 */
#include "runtime/net/rtmp/net_stream.h"

#include <algorithm>

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/command_message.h"
#include "runtime/net/rtmp/control_messages.h"
#include "runtime/net/rtmp/net_connection.h"

namespace rt::rtmp {
namespace {
// Play from the live stream if there is one, else from a recording (in milliseconds).
constexpr double kPlayLiveOrRecorded = -2000;
}  // namespace

// Registering lets the connection report when it is ready; on one that is already open that report
// has passed, so the stream is requested here.
NetStream::NetStream(NetConnection& connection) : connection_(&connection) {
  connection.registerStream(this);
  if (connection.connected()) requestStream();
}

NetStream::~NetStream() {
  *alive_ = false;
  if (!connection_) return;
  close();
  connection_->unregisterStream(this);
}

// requested_ keeps a second createStream from going out while the first is unanswered. The answer
// may come after the stream is gone, hence the weak pointer.
void NetStream::requestStream() {
  requested_ = true;
  std::weak_ptr<bool> alive = alive_;
  Responder responder;
  responder.onResult = [this, alive](const amf0::Value& id) {
    if (alive.expired()) return;
    const std::int64_t value = id.asInt(0);
    // Usable ids run from 1 to 0xffffff; 0 is the connection itself and here also means that there
    // is no stream yet.
    if (value <= 0 || value > 0xffffff) {
      debugOut("rtmp: createStream answered without a usable stream id");
      return;
    }
    streamId_ = static_cast<std::uint32_t>(value);
    // Sends whatever play or publish was asked for in the meantime, or nothing if there was none.
    start();
  };
  responder.onStatus = [](const amf0::Value& info) {
    debugOut("rtmp: createStream failed: " + info.debugString());
  };
  connection_->call("createStream", std::move(responder));
}

void NetStream::onConnectionReady() {
  if (!requested_) requestStream();
}

void NetStream::onConnectionClosed() {
  // Must come before publishing_ is cleared, since stopSources does nothing when the stream is not
  // publishing.
  stopSources();
  streamId_ = 0;
  requested_ = false;
  publishing_ = false;
  // The request is forgotten too: after a reconnect a new server stream is created, but the app
  // has to call play or publish again.
  intent_ = Intent::None;
}

void NetStream::detach() {
  onConnectionClosed();
  connection_ = nullptr;
}

void NetStream::play(std::string_view name) {
  stopSources();
  publishing_ = false;
  intent_ = Intent::Play;
  name_ = std::string(name);
  // With no id yet, the name waits until the createStream answer or onConnectionReady leads to
  // start().
  if (streamId_) start();
  else if (connection_ && connection_->connected() && !requested_) requestStream();
}

void NetStream::publish(std::string_view name, std::string_view type) {
  intent_ = Intent::Publish;
  name_ = std::string(name);
  publishType_ = std::string(type);
  if (streamId_) start();
  else if (connection_ && connection_->connected() && !requested_) requestStream();
}

void NetStream::start() {
  if (!connection_ || !streamId_) return;
  if (intent_ == Intent::Play) {
    connection_->sendCommand(streamId_, chunk_streams::kStream,
                             Command{"play", 0, amf0::Value::null(), {amf0::Value(name_), amf0::Value(kPlayLiveOrRecorded)}});
    if (connection_->session_)
      connection_->session_->sendUserControl(UserControlEvent{UserControlType::SetBufferLength, streamId_, bufferMs_});
    // The buffer length goes directly to the session, past sendMessage, so it needs its own flush.
    connection_->flush();
  } else if (intent_ == Intent::Publish) {
    connection_->sendCommand(streamId_, chunk_streams::kStream,
                             Command{"publish", 0, amf0::Value::null(), {amf0::Value(name_), amf0::Value(publishType_)}});
  }
}

void NetStream::close() {
  stopSources();
  publishing_ = false;
  intent_ = Intent::None;
  if (connection_ && connection_->connected() && streamId_) {
    connection_->sendCommand(streamId_, chunk_streams::kStream, Command{"closeStream", 0, amf0::Value::null(), {}});
    // deleteStream travels on stream 0 and names the stream in its argument, while closeStream is
    // sent on the stream itself.
    connection_->sendCommand(0, chunk_streams::kCommand,
                             Command{"deleteStream", 0, amf0::Value::null(), {amf0::Value(static_cast<double>(streamId_))}});
  }
  streamId_ = 0;
  requested_ = false;
}

void NetStream::handleCommand(const Command& command) {
  if (command.name != "onStatus") {
    client_.dispatch(command.name, command.args);
    return;
  }
  const NetStatus status = NetStatus::fromInfo(command.args.empty() ? command.commandObject : command.args.front());
  // The intent is checked so that a late start notice does not turn on the sources after close()
  // or play().
  if (status.code == status::kPublishStart && intent_ == Intent::Publish) {
    publishing_ = true;
    startSources();
  } else if (status.code == status::kPublishBadName || status.code == status::kUnpublishSuccess) {
    stopSources();
    publishing_ = false;
  }
  emitStatus(status);
}

Status NetStream::handleMedia(const Message& message) {
  const FlvTag tag{static_cast<TagType>(message.header.typeId), message.header.timestamp, message.payload};
  // The tag only views the reader's buffer, so a sink that needs the bytes later must copy them.
  if (sink_) sink_->onMediaTag(tag);
  if (message.type() != MessageType::Data) return {};
  auto values = decodeData(message.payload);
  if (!values) return makeError("data message: " + values.error().describe());
  if (values->empty() || !values->front().isString()) return {};
  std::weak_ptr<bool> alive = alive_;
  // Values are already decoded copies and can wait in the connection's queue. The first is the
  // handler name: "onMetaData" followed by one object calls onMetaData with that object.
  connection_->queued_.push_back([this, alive, values = std::move(*values)] {
    if (alive.expired()) return;
    client_.dispatch(values.front().text(), Arguments(values.begin() + 1, values.end()));
  });
  return {};
}

void NetStream::sendTag(const FlvTag& tag) {
  // Tags that arrive before Publish.Start or after the end are dropped.
  if (!connection_ || !publishing_ || !streamId_) return;
  std::uint32_t chunkStream = chunk_streams::kStream;
  if (tag.type == TagType::Audio) chunkStream = chunk_streams::kAudio;
  if (tag.type == TagType::Video) chunkStream = chunk_streams::kVideo;
  connection_->sendMessage(chunkStream, MessageHeader{tag.timestamp, 0, static_cast<std::uint8_t>(tag.type), streamId_},
                           tag.payload);
}

void NetStream::attachCamera(MediaSource* camera) {
  // Attaching the same source again must not restart its capture.
  if (camera == camera_) return;
  if (publishing_ && camera_) camera_->stopCapture();
  camera_ = camera;
  if (publishing_ && camera_) camera_->startCapture([this](const FlvTag& tag) { sendTag(tag); });
}

void NetStream::attachAudio(MediaSource* microphone) {
  if (microphone == microphone_) return;
  if (publishing_ && microphone_) microphone_->stopCapture();
  microphone_ = microphone;
  if (publishing_ && microphone_) microphone_->startCapture([this](const FlvTag& tag) { sendTag(tag); });
}

void NetStream::startSources() {
  if (camera_) camera_->startCapture([this](const FlvTag& tag) { sendTag(tag); });
  if (microphone_) microphone_->startCapture([this](const FlvTag& tag) { sendTag(tag); });
}

void NetStream::stopSources() {
  if (!publishing_) return;
  if (camera_) camera_->stopCapture();
  if (microphone_) microphone_->stopCapture();
}

void NetStream::setMediaSink(MediaSink* sink) {
  sink_ = sink;
  // A new sink takes over the volume set earlier.
  if (sink_) sink_->setVolume(volume_);
}

void NetStream::setVolume(double volume) {
  // Out-of-range values are clamped: 1.5 becomes 1 and -0.2 becomes 0.
  volume_ = std::clamp(volume, 0.0, 1.0);
  if (sink_) sink_->setVolume(volume_);
}

void NetStream::emitStatus(const NetStatus& status) {
  if (!onStatus) return;
  auto handler = onStatus;
  handler(status);
}

}  // namespace rt::rtmp
