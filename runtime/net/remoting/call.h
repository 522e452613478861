#pragma once
// The remoting call convention: a request message targets the operation and names the
// response URI "/N"; the gateway answers with target "/N/onResult" (the result) or
// "/N/onStatus" (a fault) in the answering packet.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"
#include "runtime/net/remoting/packet.h"

namespace rt::remoting {

// The request packet for one call, its arguments in order as the body's strict array.
Packet makeRequest(std::string operation, std::uint32_t callId, std::vector<amf0::Value> arguments);

struct Answer {
  enum class Kind { Result, Fault };
  Kind kind = Kind::Result;
  amf0::Value body;
};

struct AnswerTarget {
  std::uint32_t callId = 0;
  Answer::Kind kind = Answer::Kind::Result;
};

// "/N/onResult" or "/N/onStatus" with N a decimal call id; anything else is no answer target.
std::optional<AnswerTarget> parseAnswerTarget(std::string_view target);

// The answer to call `callId` among the messages of an answering packet.
Result<Answer> findAnswer(const Packet& packet, std::uint32_t callId);

}  // namespace rt::remoting
