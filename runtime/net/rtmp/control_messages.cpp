/*
 * Packs and unpacks the small fixed-layout payloads of control messages through the byte-order
 * helpers. The decoders check the length before they read a field, and a payload that is too short
 * is reported at its own size, where the bytes ran out. Bytes beyond the expected fields are
 * ignored.
 */
#include "runtime/net/rtmp/control_messages.h"

#include "runtime/net/rtmp/byte_order.h"
#include "runtime/net/rtmp/message.h"

namespace rt::rtmp {

std::string encodeU32Payload(std::uint32_t value) {
  std::string out;
  bytes::putU32(out, value);
  return out;
}

Result<std::uint32_t> decodeU32Payload(std::string_view payload) {
  if (payload.size() < 4) return makeError("control message shorter than 4 bytes", payload.size());
  return bytes::readU32(bytes::data(payload));
}

Result<std::uint32_t> decodeChunkSize(std::string_view payload) {
  auto value = decodeU32Payload(payload);
  if (!value) return value;
  if (*value & 0x80000000u) return makeError("chunk size with the top bit set", 0);
  // Zero is refused too, since chunks of no bytes could never carry a message.
  if (*value < 1 || *value > limits::kMaxChunkSize)
    return makeError("chunk size " + std::to_string(*value) + " out of range", 0);
  return value;
}

std::string encodePeerBandwidth(PeerBandwidth bandwidth) {
  std::string out;
  bytes::putU32(out, bandwidth.windowSize);
  bytes::putU8(out, static_cast<std::uint8_t>(bandwidth.limit));
  return out;
}

Result<PeerBandwidth> decodePeerBandwidth(std::string_view payload) {
  if (payload.size() < 5) return makeError("Set Peer Bandwidth shorter than 5 bytes", payload.size());
  const auto* p = bytes::data(payload);
  // Checked before the cast below, so a decoded limit is always one of the three enumerators.
  if (p[4] > 2) return makeError("unknown peer bandwidth limit type " + std::to_string(p[4]), 4);
  return PeerBandwidth{bytes::readU32(p), static_cast<PeerBandwidthLimit>(p[4])};
}

std::string encodeUserControl(const UserControlEvent& event) {
  std::string out;
  bytes::putU16(out, static_cast<std::uint16_t>(event.type));
  bytes::putU32(out, event.value);
  // Makes the payload 10 bytes long (2 + 4 + 4); other events take 6.
  if (event.type == UserControlType::SetBufferLength) bytes::putU32(out, event.bufferMs);
  return out;
}

bool isKnownUserControl(UserControlType type) {
  switch (type) {
    case UserControlType::StreamBegin:
    case UserControlType::StreamEof:
    case UserControlType::StreamDry:
    case UserControlType::SetBufferLength:
    case UserControlType::StreamIsRecorded:
    case UserControlType::PingRequest:
    case UserControlType::PingResponse:
      return true;
  }
  // Reached by type 5, for instance. A new enumerator must join the list above, or
  // decodeUserControl() would return it without reading its value.
  return false;
}

Result<UserControlEvent> decodeUserControl(std::string_view payload) {
  if (payload.size() < 2) return makeError("User Control message shorter than 2 bytes", payload.size());
  const auto* p = bytes::data(payload);
  UserControlEvent event;
  event.type = static_cast<UserControlType>(bytes::readU16(p));
  // Leaves before the length check, as the layout of an unknown event is not known: its value
  // stays 0 whatever follows the type.
  if (!isKnownUserControl(event.type)) return event;
  if (payload.size() < 6) return makeError("User Control event without its 4-byte value", payload.size());
  event.value = bytes::readU32(p + 2);
  if (event.type == UserControlType::SetBufferLength) {
    if (payload.size() < 10) return makeError("Set Buffer Length without its length", payload.size());
    event.bufferMs = bytes::readU32(p + 6);
  }
  return event;
}

}  // namespace rt::rtmp
