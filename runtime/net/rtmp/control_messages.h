#pragma once
// Protocol control messages (types 1-3, 5, 6) and User Control events (type 4):
// their payloads, encoded and decoded. They travel on chunk stream 2, message stream 0.

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::rtmp {

constexpr std::uint32_t kControlChunkStream = 2;

enum class PeerBandwidthLimit : std::uint8_t { Hard = 0, Soft = 1, Dynamic = 2 };

struct PeerBandwidth {
  std::uint32_t windowSize = 0;
  PeerBandwidthLimit limit = PeerBandwidthLimit::Hard;
};

enum class UserControlType : std::uint16_t {
  StreamBegin = 0,
  StreamEof = 1,
  StreamDry = 2,
  SetBufferLength = 3,
  StreamIsRecorded = 4,
  PingRequest = 6,
  PingResponse = 7,
};

struct UserControlEvent {
  UserControlType type = UserControlType::StreamBegin;
  std::uint32_t value = 0;     // stream id, or the ping timestamp
  std::uint32_t bufferMs = 0;  // Set Buffer Length only
};

// Payloads of the control messages. The decoders name the offset in the payload.
std::string encodeU32Payload(std::uint32_t value);  // Set Chunk Size, Abort, Ack, Window Ack Size
Result<std::uint32_t> decodeU32Payload(std::string_view payload);
Result<std::uint32_t> decodeChunkSize(std::string_view payload);  // 1..2^24, top bit refused

std::string encodePeerBandwidth(PeerBandwidth bandwidth);
Result<PeerBandwidth> decodePeerBandwidth(std::string_view payload);

std::string encodeUserControl(const UserControlEvent& event);
// Unknown event types decode with their raw type so the caller can log and ignore them.
Result<UserControlEvent> decodeUserControl(std::string_view payload);
bool isKnownUserControl(UserControlType type);

}  // namespace rt::rtmp
