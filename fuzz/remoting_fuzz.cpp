// The remoting packet reader and the answer lookup on arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/net/remoting/call.h"
#include "runtime/net/remoting/packet.h"

// Decodes the input under a node limit, looks up an answer for each message target that parses as
// one, then requires a packet that encodes to decode back equal.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::amf0::DecodeLimits limits;
  limits.maxNodes = 20'000;
  auto packet = rt::remoting::decodePacket(rt::amf0::Bytes(data, size), limits);
  if (!packet.ok()) {
    // An offset equal to size passes, since input may stop short; kNoOffset means the error has no
    // position.
    if (packet.error().offset > size && packet.error().offset != rt::Error::kNoOffset) std::abort();
    return 0;
  }
  for (const auto& message : packet->messages) {
    if (auto target = rt::remoting::parseAnswerTarget(message.target))
      (void)rt::remoting::findAnswer(*packet, target->callId);
  }
  auto bytes = rt::remoting::encodePacket(*packet);
  if (bytes.ok()) {
    auto again = rt::remoting::decodePacket(*bytes, limits);
    if (!again.ok() || !(*again == *packet)) std::abort();
  }
  return 0;
}
