/*
 * Checks an RSA signature over purchase data with OpenSSL. Both Base64 inputs are decoded first,
 * then the key is parsed and its type tested, and one call verifies the data. A failure at any
 * step gives false, so callers cannot tell a malformed key from a mismatch.
 */
#include "service/web/store_signature.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>

#include "runtime/text/base64.h"

namespace svc::web {

namespace {

std::optional<std::string> fromBase64(std::string_view text) {
  // The limit is on the encoded text: 8192 characters decode to at most 6144 bytes.
  if (text.empty() || text.size() > 8192) return std::nullopt;
  auto bytes = rt::text::base64Decode(text);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace

bool verifyStoreSignature(std::string_view publicKeyBase64, std::string_view signedData,
                          std::string_view signatureBase64) {
  const auto keyBytes = fromBase64(publicKeyBase64);
  const auto signature = fromBase64(signatureBase64);
  if (!keyBytes || !signature) return false;
  // d2i_PUBKEY moves the pointer it is given, hence a separate variable.
  const auto* p = reinterpret_cast<const unsigned char*>(keyBytes->data());
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(d2i_PUBKEY(nullptr, &p, static_cast<long>(keyBytes->size())),
                                                          EVP_PKEY_free);
  if (!key || EVP_PKEY_base_id(key.get()) != EVP_PKEY_RSA) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, key.get()) != 1) return false;
  // An error can be negative, so only a comparison with 1 means a match.
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                          reinterpret_cast<const unsigned char*>(signedData.data()), signedData.size()) == 1;
}

}  // namespace svc::web
