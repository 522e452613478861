/*
 * Wraps libsodium's Base64 calls, sizing the buffers for them and turning their stop position into
 * an error offset.
 */
#include "runtime/text/base64.h"

#include <sodium.h>

namespace rt::text {
namespace {
constexpr int kVariant = sodium_base64_VARIANT_ORIGINAL;
}

std::string base64Encode(std::string_view bytes) {
  // The encoded length includes libsodium's terminating zero.
  std::string out(sodium_base64_ENCODED_LEN(bytes.size(), kVariant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    kVariant);
  // Drops the terminating zero, which is not part of the text.
  out.pop_back();
  return out;
}

Result<std::string> base64Decode(std::string_view text) {
  // An upper bound, cut to size later: "TWE=" reserves 4 / 4 * 3 + 3 = 6 bytes and decodes to 2.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  const int rc = sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                                   text.size(), " \t\r\n", &length, &end, kVariant);
  const std::size_t stoppedAt = end != nullptr ? static_cast<std::size_t>(end - text.data()) : 0;
  if (rc != 0) return makeError("invalid Base64 text", stoppedAt);
  // Because an end pointer is passed, libsodium reports success even when it stops early, so
  // leftover text has to be caught here.
  if (stoppedAt != text.size()) return makeError("invalid Base64 character", stoppedAt);
  out.resize(length);
  return out;
}

}  // namespace rt::text
