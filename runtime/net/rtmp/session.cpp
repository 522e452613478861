/*
 * Runs the RTMP protocol of one connection without touching a socket. Input goes to receive(),
 * first through the handshake and then to the chunk reader, which calls onMessage for complete
 * messages. Control messages are handled here, aggregates are split, and the rest goes to the
 * listener. Output collects in output_ until the owner calls takeOutput(). The first error ends
 * the session: from then on receive() and send() do nothing.
 */
#include "runtime/net/rtmp/session.h"

#include <utility>

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/flv_tag.h"

namespace rt::rtmp {
namespace {
Handshake::Role handshakeRole(Session::Role role) {
  return role == Session::Role::Client ? Handshake::Role::Client : Handshake::Role::Server;
}

bool isPassedOn(MessageType type) {
  switch (type) {
    case MessageType::Audio:
    case MessageType::Video:
    case MessageType::Data:
    case MessageType::SharedObject:
    case MessageType::Command:
      return true;
    default:
      return false;
  }
}
}  // namespace

Session::Session(Options options, Listener& listener)
    : options_(options),
      listener_(listener),
      handshake_(handshakeRole(options.role), options.handshakeTimeMs, options.handshakeSeed) {}

void Session::start() { output_ += handshake_.start(); }

// failed_ is set before the listener is told, so anything it sends in response is dropped and a
// second error is not reported. Output collected earlier can still be taken.
void Session::fail(const Error& error) {
  if (failed_) return;
  failed_ = true;
  debugOut("rtmp: closing the connection: " + error.describe());
  listener_.onProtocolError(error);
}

void Session::receive(std::string_view bytes) {
  if (failed_) return;
  if (!handshake_.done()) {
    auto used = handshake_.feed(bytes, output_);
    if (!used) return fail(used.error());
    // One read may hold the end of the handshake and the first chunks. If 1600 bytes arrive and
    // the handshake uses 1536, the other 64 go on to the reader below.
    bytes.remove_prefix(*used);
    if (!handshake_.done()) return;
    // Our chunk size goes first, so every later message of ours uses it.
    const std::string announce = encodeU32Payload(options_.chunkSize);
    // The announcement is written before the writer switches, so it is still framed with the old
    // size, which the peer expects until it has read it.
    writer_.write(kControlChunkStream, MessageHeader{0, 0, typeId(MessageType::SetChunkSize), 0}, announce, output_);
    writer_.setChunkSize(options_.chunkSize);
    // Messages sent during the handshake go out now in their original order, framed with the new
    // chunk size.
    for (const auto& queued : std::exchange(queuedBeforeHandshake_, {}))
      writer_.write(queued.chunkStreamId, queued.header, queued.payload, output_);
    listener_.onHandshakeDone();
    if (failed_) return;
  }
  if (bytes.empty()) return;
  if (Status s = reader_.feed(bytes, *this); !s) return fail(s.error());
  maybeAcknowledge();
}

// Tells the peer how much was read each time another full window has come in. With a window of
// 2,500,000, a total of 2,500,100 is acknowledged and the next one is due at 5,000,100. A window
// of 0 means no acknowledgements.
void Session::maybeAcknowledge() {
  if (peerWindow_ == 0 || failed_) return;
  const std::uint64_t read = reader_.bytesRead();
  if (read - lastAcknowledged_ < peerWindow_) return;
  lastAcknowledged_ = read;
  // The count is kept in 64 bits but sent in 32, so the sent number wraps past 4 GiB while the
  // comparison above does not.
  sendControl(MessageType::Acknowledgement, encodeU32Payload(static_cast<std::uint32_t>(read)));
}

Status Session::onMessage(const Message& message) {
  // Type ids from 1 up to SetPeerBandwidth are control messages. Id 0 is excluded and ends up as
  // an unknown type.
  if (message.header.typeId <= typeId(MessageType::SetPeerBandwidth) && message.header.typeId != 0)
    return handleControl(message);
  if (message.type() == MessageType::Aggregate) {
    auto tags = splitAggregate(message.payload, message.header.timestamp);
    if (!tags) return makeError("aggregate message: " + tags.error().describe());
    for (const FlvTag& tag : *tags) {
      // Each tag becomes a message of its own with the aggregate's other header fields, such as
      // the stream id, and goes straight to the listener. The first error stops the rest.
      Message part = message;
      part.header.typeId = static_cast<std::uint8_t>(tag.type);
      part.header.timestamp = tag.timestamp;
      part.header.length = static_cast<std::uint32_t>(tag.payload.size());
      part.payload = tag.payload;
      if (Status s = listener_.onMessage(part); !s) return s;
    }
    return {};
  }
  if (!isPassedOn(message.type())) {
    debugOut("rtmp: ignoring message of unknown type " + std::to_string(message.header.typeId));
    return {};
  }
  return listener_.onMessage(message);
}

Status Session::handleControl(const Message& message) {
  auto where = [&](const Error& e) {
    return makeError("control message " + std::to_string(message.header.typeId) + ": " + e.describe());
  };
  switch (message.type()) {
    case MessageType::SetChunkSize: {
      auto size = decodeChunkSize(message.payload);
      if (!size) return where(size.error());
      // Affects only what we read; the chunk size for our own output is set apart from it.
      reader_.setChunkSize(*size);
      return {};
    }
    case MessageType::Abort: {
      auto id = decodeU32Payload(message.payload);
      if (!id) return where(id.error());
      reader_.abort(*id);
      return {};
    }
    case MessageType::Acknowledgement: {
      auto sequence = decodeU32Payload(message.payload);
      if (!sequence) return where(sequence.error());
      return {};  // we do not throttle on the peer's acknowledgements
    }
    case MessageType::WindowAckSize: {
      auto size = decodeU32Payload(message.payload);
      if (!size) return where(size.error());
      // Takes effect at once, since maybeAcknowledge runs at the end of the same receive().
      peerWindow_ = *size;
      return {};
    }
    case MessageType::SetPeerBandwidth: {
      auto bandwidth = decodePeerBandwidth(message.payload);
      if (!bandwidth) return where(bandwidth.error());
      // Answered only when the window differs from the one last sent, so a peer repeating the same
      // bandwidth gets no further replies.
      if (bandwidth->windowSize != windowSent_) sendWindowAckSize(bandwidth->windowSize);
      return {};
    }
    case MessageType::UserControl: {
      auto event = decodeUserControl(message.payload);
      if (!event) return where(event.error());
      if (!isKnownUserControl(event->type)) {
        debugOut("rtmp: ignoring user control event " + std::to_string(static_cast<int>(event->type)));
        return {};
      }
      // A ping is answered here with the value it carried, a ping response is dropped, and other
      // known events go to the listener.
      if (event->type == UserControlType::PingRequest)
        sendUserControl(UserControlEvent{UserControlType::PingResponse, event->value, 0});
      else if (event->type != UserControlType::PingResponse)
        listener_.onUserControl(*event);
      return {};
    }
    default:
      return {};
  }
}

void Session::send(std::uint32_t chunkStreamId, const MessageHeader& header, std::string_view payload) {
  if (failed_) return;
  if (payload.size() >= limits::kMaxMessageLength) {
    // The length field has 24 bits; a longer message cannot be framed.
    debugOut("rtmp: message of " + std::to_string(payload.size()) + " bytes is too long to send; dropped");
    return;
  }
  if (!handshake_.done()) {
    // The payload is copied because the view may no longer be valid when the handshake ends.
    queuedBeforeHandshake_.push_back(QueuedMessage{chunkStreamId, header, std::string(payload)});
    return;
  }
  writer_.write(chunkStreamId, header, payload, output_);
}

void Session::sendControl(MessageType type, std::string_view payload) {
  send(kControlChunkStream, MessageHeader{0, 0, typeId(type), 0}, payload);
}

void Session::sendUserControl(const UserControlEvent& event) {
  sendControl(MessageType::UserControl, encodeUserControl(event));
}

void Session::sendWindowAckSize(std::uint32_t size) {
  // Remembered for the comparison made when the peer sends SetPeerBandwidth.
  windowSent_ = size;
  sendControl(MessageType::WindowAckSize, encodeU32Payload(size));
}

void Session::sendPeerBandwidth(PeerBandwidth bandwidth) {
  sendControl(MessageType::SetPeerBandwidth, encodePeerBandwidth(bandwidth));
}

// The swap leaves output_ empty, so no byte is handed out twice.
std::string Session::takeOutput() {
  std::string out;
  out.swap(output_);
  return out;
}

}  // namespace rt::rtmp
