#pragma once
// The RTMP engine of one connection, for either role: handshake, chunk streams and the
// protocol control layer (chunk size, abort, acknowledgements, window and peer
// bandwidth, user control pings). Sans-IO: bytes go in through `receive`, messages come
// out through the listener, and bytes to send collect in `takeOutput`. It has no clock:
// timestamps of outgoing messages are the caller's.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/rtmp/chunk_reader.h"
#include "runtime/net/rtmp/chunk_writer.h"
#include "runtime/net/rtmp/control_messages.h"
#include "runtime/net/rtmp/handshake.h"
#include "runtime/net/rtmp/message.h"

namespace rt::rtmp {

class Session final : private ChunkReader::Sink {
 public:
  enum class Role { Client, Server };

  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void onHandshakeDone() {}
    // Commands, data, shared-object, audio and video messages; aggregates arrive split
    // into their audio, video and data parts. Return an error to close the connection.
    virtual Status onMessage(const Message& message) = 0;
    // Stream Begin/EOF/Dry/Is Recorded and Set Buffer Length; pings are answered here.
    virtual void onUserControl(const UserControlEvent&) {}
    // The connection broke a rule; the session takes no more input. Logged already.
    virtual void onProtocolError(const Error& error) = 0;
  };

  struct Options {
    Role role = Role::Client;
    std::uint32_t handshakeTimeMs = 0;
    std::uint32_t handshakeSeed = 1;
    std::uint32_t chunkSize = kOutgoingChunkSize;  // announced right after the handshake
  };

  Session(Options options, Listener& listener);

  // A client queues C0+C1; a server waits for the client.
  void start();
  // Feeds received bytes. After a protocol error further input is ignored.
  void receive(std::string_view bytes);

  // Queues a message. Messages queued before the handshake completes follow it.
  void send(std::uint32_t chunkStreamId, const MessageHeader& header, std::string_view payload);
  void sendControl(MessageType type, std::string_view payload);
  void sendUserControl(const UserControlEvent& event);
  void sendWindowAckSize(std::uint32_t size);
  void sendPeerBandwidth(PeerBandwidth bandwidth);

  // Bytes to put on the wire, in order; empties the queue.
  std::string takeOutput();
  bool hasOutput() const { return !output_.empty(); }

  bool handshakeDone() const { return handshake_.done(); }
  bool failed() const { return failed_; }
  // Fails the connection from outside (a bound the layer above enforces).
  void fail(const Error& error);

  std::uint32_t peerChunkSize() const { return reader_.chunkSize(); }
  std::uint32_t peerWindowAckSize() const { return peerWindow_; }
  std::uint64_t bytesReceived() const { return reader_.bytesRead(); }

 private:
  Status onMessage(const Message& message) override;
  Status handleControl(const Message& message);
  void maybeAcknowledge();

  Options options_;
  Listener& listener_;
  Handshake handshake_;
  ChunkReader reader_;
  ChunkWriter writer_;
  std::string output_;
  struct QueuedMessage {
    std::uint32_t chunkStreamId;
    MessageHeader header;
    std::string payload;
  };
  // Chunked only after the handshake, once our chunk size is announced.
  std::vector<QueuedMessage> queuedBeforeHandshake_;
  std::uint32_t peerWindow_ = 0;       // acknowledge every this many bytes (0: never)
  std::uint64_t lastAcknowledged_ = 0;
  std::uint32_t windowSent_ = 0;       // last Window Acknowledgement Size we sent
  bool failed_ = false;
};

}  // namespace rt::rtmp
