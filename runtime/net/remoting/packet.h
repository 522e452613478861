#pragma once
// AMF0 remoting packets, the body of every gateway request and answer: a version,
// headers (name, must-understand flag, value) and messages (target, response URI,
// value), each value preceded by its byte length or by 0xFFFFFFFF when that is unknown.

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/value.h"

namespace rt::remoting {

inline constexpr std::uint32_t kUnknownLength = 0xFFFFFFFF;

struct Header {
  std::string name;
  bool mustUnderstand = false;
  amf0::Value value;
  bool operator==(const Header&) const = default;
};

struct Message {
  std::string target;    // the operation on a request, "/N/onResult" or "/N/onStatus" on an answer
  std::string response;  // where the answer goes ("/N"); "null" on an answer
  amf0::Value body;      // the argument list (a strict array) on a request, the result on an answer
  bool operator==(const Message&) const = default;
};

struct Packet {
  std::uint16_t version = 0;  // 0: AMF0 only; 3: a client that could speak AMF3
  std::vector<Header> headers;
  std::vector<Message> messages;
  bool operator==(const Packet&) const = default;
};

// Every value's length is written out; each value has its own reference table.
Result<std::string> encodePacket(const Packet& packet);
// The limits apply to the whole packet, all headers and messages together.
Result<Packet> decodePacket(amf0::Bytes bytes, amf0::DecodeLimits limits = {});
inline Result<Packet> decodePacket(std::string_view bytes, amf0::DecodeLimits limits = {}) {
  return decodePacket(amf0::asBytes(bytes), limits);
}

}  // namespace rt::remoting
