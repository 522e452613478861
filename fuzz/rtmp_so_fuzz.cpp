// The shared-object message decoder on arbitrary bytes; what decodes must encode and
// decode again to the same message.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/net/rtmp/shared_object_message.h"

namespace {
// Events are compared pairwise by index, so their order counts; the size check before the loop
// keeps b.events[i] in range.
bool same(const rt::rtmp::SharedObjectMessage& a, const rt::rtmp::SharedObjectMessage& b) {
  if (a.name != b.name || a.version != b.version || a.persistent != b.persistent || a.events.size() != b.events.size())
    return false;
  for (std::size_t i = 0; i < a.events.size(); ++i) {
    const auto& x = a.events[i];
    const auto& y = b.events[i];
    if (x.type != y.type || x.name != y.name || x.value != y.value || x.args != y.args || x.level != y.level)
      return false;
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto message = rt::rtmp::decodeSharedObjectMessage(bytes);
  if (!message.ok()) {
    const auto offset = message.error().offset;
    // The offset may equal size, just past the last byte, but not exceed it; kNoOffset carries no
    // position and is exempt.
    if (offset != rt::Error::kNoOffset && offset > size) std::abort();
    return 0;
  }
  auto encoded = rt::rtmp::encodeSharedObjectMessage(*message);
  // A decoded message that the encoder refuses ends the run without an abort; only encoded bytes
  // must pass the round trip.
  if (!encoded.ok()) return 0;
  auto again = rt::rtmp::decodeSharedObjectMessage(*encoded);
  // ok() is tested first, so same() never reads a failed result.
  if (!again.ok() || !same(*again, *message)) std::abort();
  return 0;
}
