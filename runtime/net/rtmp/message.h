#pragma once
// RTMP message types, the reassembled message as the chunk layer hands it on, and the
// bounds every length read from the wire is held to.

#include <cstdint>
#include <string_view>

namespace rt::rtmp {

enum class MessageType : std::uint8_t {
  SetChunkSize = 1,
  Abort = 2,
  Acknowledgement = 3,
  UserControl = 4,
  WindowAckSize = 5,
  SetPeerBandwidth = 6,
  Audio = 8,
  Video = 9,
  DataAmf3 = 15,
  SharedObjectAmf3 = 16,
  CommandAmf3 = 17,
  Data = 18,
  SharedObject = 19,
  Command = 20,
  Aggregate = 22,
};

constexpr std::uint8_t typeId(MessageType t) { return static_cast<std::uint8_t>(t); }

struct MessageHeader {
  std::uint32_t timestamp = 0;  // milliseconds, wraps at 2^32
  std::uint32_t length = 0;
  std::uint8_t typeId = 0;
  std::uint32_t streamId = 0;  // message stream id; 0 is the connection itself
};

// A complete message. `payload` points into the reader's buffer and stays valid only
// until the reader is fed again.
struct Message {
  std::uint32_t chunkStreamId = 0;
  MessageHeader header;
  std::string_view payload;

  MessageType type() const { return static_cast<MessageType>(header.typeId); }
};

namespace limits {
constexpr std::uint32_t kDefaultChunkSize = 128;
// Chunk sizes travel in 31 bits; we accept at most 2^24, the largest message length.
constexpr std::uint32_t kMaxChunkSize = 1u << 24;
constexpr std::uint32_t kMaxMessageLength = 1u << 24;
// Distinct chunk streams one peer may open on a connection.
constexpr std::size_t kMaxChunkStreams = 256;
// Bytes of unfinished messages held across all chunk streams.
constexpr std::size_t kMaxBufferedBytes = 32u << 20;
// Remote shared objects per connection.
constexpr std::size_t kMaxSharedObjects = 256;
// One server-side shared object: its slots and their encoded bytes, so that a client
// cannot grow the server's memory without end; a change past them is refused.
constexpr std::size_t kMaxSharedObjectSlots = 512;
constexpr std::size_t kMaxSharedObjectBytes = 1u << 20;
// Message streams (NetStreams) per connection.
constexpr std::size_t kMaxStreams = 64;
}  // namespace limits

// Chunk size we ask the peer to read our messages with.
constexpr std::uint32_t kOutgoingChunkSize = 4096;

}  // namespace rt::rtmp
