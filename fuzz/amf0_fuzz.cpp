// The AMF0 decoder on arbitrary bytes: it must refuse or decode, never crash, and what
// it decodes must encode and decode back to the same values.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "runtime/net/amf0/decoder.h"
#include "runtime/net/amf0/encoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  rt::amf0::DecodeLimits limits;
  limits.maxNodes = 20'000;  // keeps each run fast; the bound itself is what is tested
  rt::amf0::Reader reader(rt::amf0::Bytes(data, size), limits);
  while (!reader.atEnd()) {
    auto value = reader.next();
    if (!value.ok()) {
      if (value.error().offset > size) std::abort();
      break;
    }
    auto bytes = rt::amf0::encode(*value);
    if (!bytes.ok()) continue;  // e.g. a copy made by references nests deeper than the encoder allows
    auto again = rt::amf0::decode(*bytes, limits);
    if (!again.ok() || *again != *value) std::abort();
  }
  return 0;
}
