/*
 * Turns a store document into the bytes of a sealed file and back, and keeps raw keys in key
 * files. Sealing writes the magic, a new nonce and the ciphertext with its tag; unsealing checks
 * length and magic first, then leaves the rest to the tag check in decryption. Both directions
 * build the same associated data from the store name, so they need the same name as well as the
 * same key. sealingAvailable() has to succeed before keys are made or documents sealed.
 */
#include "runtime/store/sealed_document.h"

#include <sodium.h>

#include "runtime/store/atomic_file.h"

namespace rt::store {
namespace {

constexpr std::string_view kMagic = "LUMOSEAL";
constexpr std::size_t kNonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr std::size_t kTagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr std::size_t kHeaderSize = kMagic.size() + kNonceSize;
static_assert(SealKey::kSize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);

std::string associatedData(std::string_view storeName) {
  std::string ad(kMagic);
  ad += storeName;
  return ad;
}

const unsigned char* bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

SealKey::SealKey() = default;
// sodium_memzero is not dropped as a dead write, as a plain memset just before destruction could
// be. Copies are separate, and each wipes its own bytes.
SealKey::~SealKey() { sodium_memzero(bytes_.data(), bytes_.size()); }
SealKey::SealKey(const SealKey& other) = default;
SealKey& SealKey::operator=(const SealKey& other) = default;

SealKey SealKey::random() {
  SealKey key;
  crypto_aead_xchacha20poly1305_ietf_keygen(key.data());
  return key;
}

bool sealingAvailable() {
  // The static runs sodium_init() once per process. It returns 1 when the library was already
  // started, so only a negative result means failure.
  static const bool available = sodium_init() >= 0;
  return available;
}

std::string sealDocument(std::string_view document, const SealKey& key, std::string_view storeName) {
  // Header, text and tag: a 10-byte document takes 32 + 10 + 16 = 58 bytes, and an empty one still
  // takes 48.
  std::string sealed(kHeaderSize + document.size() + kTagSize, '\0');
  auto* out = reinterpret_cast<unsigned char*>(sealed.data());
  std::copy(kMagic.begin(), kMagic.end(), sealed.begin());
  unsigned char* nonce = out + kMagic.size();
  randombytes_buf(nonce, kNonceSize);
  const std::string ad = associatedData(storeName);
  unsigned long long written = 0;
  crypto_aead_xchacha20poly1305_ietf_encrypt(out + kHeaderSize, &written, bytes(document), document.size(), bytes(ad),
                                             ad.size(), nullptr, nonce, key.data());
  sealed.resize(kHeaderSize + written);
  return sealed;
}

Result<std::string> unsealDocument(std::string_view sealed, const SealKey& key, std::string_view storeName) {
  // With fewer than 48 bytes, subtracting the tag size from the cipher length below could wrap
  // around.
  if (sealed.size() < kHeaderSize + kTagSize) return makeError("sealed file is truncated", sealed.size());
  if (sealed.substr(0, kMagic.size()) != kMagic) return makeError("not a sealed store file", 0);
  const unsigned char* nonce = bytes(sealed) + kMagic.size();
  const std::string_view cipher = sealed.substr(kHeaderSize);
  const std::string ad = associatedData(storeName);
  std::string document(cipher.size() - kTagSize, '\0');
  unsigned long long length = 0;
  if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(document.data()), &length, nullptr,
                                                 bytes(cipher), cipher.size(), bytes(ad), ad.size(), nonce,
                                                 key.data()) != 0)
    return makeError("sealed file fails authentication (tampered, or sealed with another key or name)");
  document.resize(length);
  return document;
}

Result<std::optional<SealKey>> loadSealKey(const std::filesystem::path& keyFile) {
  // The limit of 32 bytes makes a longer file a read error; the size check below catches shorter
  // ones.
  auto read = readWholeFile(keyFile, SealKey::kSize);
  if (!read) return read.error();
  if (!*read) return std::optional<SealKey>();
  std::string& raw = **read;
  if (raw.size() != SealKey::kSize) {
    sodium_memzero(raw.data(), raw.size());
    return makeError("key file " + keyFile.string() + " does not hold a key");
  }
  SealKey key;
  std::copy(raw.begin(), raw.end(), key.data());
  sodium_memzero(raw.data(), raw.size());
  return std::optional<SealKey>(key);
}

Result<SealKey> createSealKey(const std::filesystem::path& keyFile) {
  SealKey key = SealKey::random();
  const std::string_view raw(reinterpret_cast<const char*>(key.data()), SealKey::kSize);
  // The key is returned only once its file is written, so nothing is sealed with a key that was
  // not kept.
  if (auto written = writeFileAtomically(keyFile, raw); !written) return written.error();
  return key;
}

}  // namespace rt::store
