/*
 * Builds the packet that carries one call and picks that call's answer out of the packet that
 * comes back. The call id ties the two together: makeRequest puts it in the response URI, and
 * findAnswer compares it with the id parseAnswerTarget reads from a message's target. Messages
 * with other targets are passed over, and the first match wins.
 */
#include "runtime/net/remoting/call.h"

#include <charconv>
#include <utility>

namespace rt::remoting {

Packet makeRequest(std::string operation, std::uint32_t callId, std::vector<amf0::Value> arguments) {
  Packet packet;
  packet.messages.push_back({std::move(operation), "/" + std::to_string(callId), amf0::Value::array(std::move(arguments))});
  return packet;
}

std::optional<AnswerTarget> parseAnswerTarget(std::string_view target) {
  constexpr std::string_view kResult = "/onResult", kStatus = "/onStatus";
  if (target.size() < 2 || target[0] != '/') return std::nullopt;
  const std::size_t slash = target.find('/', 1);
  if (slash == std::string_view::npos) return std::nullopt;

  AnswerTarget parsed;
  const std::string_view suffix = target.substr(slash);
  if (suffix == kResult)
    parsed.kind = Answer::Kind::Result;
  else if (suffix == kStatus)
    parsed.kind = Answer::Kind::Fault;
  else
    return std::nullopt;

  const std::string_view digits = target.substr(1, slash - 1);
  if (digits.empty()) return std::nullopt;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed.callId);
  // from_chars stops at the first non-digit and reports overflow, so "/7a/onResult" and
  // "/4294967296/onResult" are both rejected here.
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return parsed;
}

Result<Answer> findAnswer(const Packet& packet, std::uint32_t callId) {
  for (const Message& m : packet.messages) {
    const auto target = parseAnswerTarget(m.target);
    if (target && target->callId == callId) return Answer{target->kind, m.body};
  }
  return makeError("no answer to call " + std::to_string(callId) + " among " + std::to_string(packet.messages.size()) +
                   " messages");
}

}  // namespace rt::remoting
