#pragma once
// Authenticated encryption of the protected store's file, with libsodium.
//
// Sealed file:  "LUMOSEAL" (8 bytes) | nonce (24 bytes, random per write) |
//               XChaCha20-Poly1305 ciphertext of the store document, with its 16-byte tag.
// The associated data is the 8-byte magic followed by the store name, so a file copied
// under another store's name fails to open just like a tampered or truncated one.
// Key file:     the 32 raw key bytes, mode 0600, beside the sealed file.

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::store {

// A store key; wiped from memory when destroyed.
class SealKey {
 public:
  static constexpr std::size_t kSize = 32;

  SealKey();  // all zero until filled
  ~SealKey();
  SealKey(const SealKey& other);
  SealKey& operator=(const SealKey& other);

  static SealKey random();
  unsigned char* data() { return bytes_.data(); }
  const unsigned char* data() const { return bytes_.data(); }

 private:
  std::array<unsigned char, kSize> bytes_{};
};

// False when libsodium cannot start; the protected store then cannot be used.
bool sealingAvailable();

std::string sealDocument(std::string_view document, const SealKey& key, std::string_view storeName);
// The document, or an error for a file that is too short, not sealed, tampered with,
// or sealed with another key or under another name.
Result<std::string> unsealDocument(std::string_view sealed, const SealKey& key, std::string_view storeName);

// The key held in `keyFile`: nullopt when there is none, an error when the file cannot
// be read or does not hold exactly one key.
Result<std::optional<SealKey>> loadSealKey(const std::filesystem::path& keyFile);
// Writes a new random key to `keyFile` (atomically, mode 0600) and returns it.
Result<SealKey> createSealKey(const std::filesystem::path& keyFile);

}  // namespace rt::store
