#include "desktop/billing/store_signing_keys.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>

#include "runtime/text/base64.h"

namespace desk {
namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr std::size_t kMaxPublicKeyText = 8192;

std::shared_ptr<EVP_PKEY> owned(EVP_PKEY* key) { return key ? std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free) : nullptr; }

}  // namespace

rt::Result<StoreSigningKeys> StoreSigningKeys::load(const std::string& privateKeyFile,
                                                    std::string_view publicKeyBase64) {
  if (publicKeyBase64.empty()) return rt::makeError("no store public key is set");
  if (publicKeyBase64.size() > kMaxPublicKeyText) return rt::makeError("store public key too long");
  auto der = rt::text::base64Decode(publicKeyBase64);
  if (!der) return rt::makeError("store public key is not Base64: " + der.error().describe());
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  auto publicKey = owned(d2i_PUBKEY(nullptr, &p, static_cast<long>(der->size())));
  if (!publicKey || EVP_PKEY_base_id(publicKey.get()) != EVP_PKEY_RSA)
    return rt::makeError("store public key is not an RSA SubjectPublicKeyInfo");

  if (privateKeyFile.empty()) return rt::makeError("no store signing key file is set");
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(privateKeyFile.c_str(), "rb"), std::fclose);
  if (!file) return rt::makeError("cannot read the store signing key " + privateKeyFile);
  auto privateKey = owned(PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr));
  if (!privateKey || EVP_PKEY_base_id(privateKey.get()) != EVP_PKEY_RSA)
    return rt::makeError("the store signing key " + privateKeyFile + " is not an RSA private key (PEM)");
  if (EVP_PKEY_eq(privateKey.get(), publicKey.get()) != 1)
    return rt::makeError("the store signing key does not belong to the store public key");
  return StoreSigningKeys(std::move(privateKey), std::move(publicKey));
}

rt::Result<std::string> StoreSigningKeys::sign(std::string_view data) const {
  Context ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::size_t size = 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha1(), nullptr, private_.get()) != 1 ||
      EVP_DigestSign(ctx.get(), nullptr, &size, bytes, data.size()) != 1)
    return rt::makeError("cannot sign the purchase");
  std::string signature(size, '\0');
  if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &size, bytes, data.size()) != 1)
    return rt::makeError("cannot sign the purchase");
  signature.resize(size);
  return rt::text::base64Encode(signature);
}

bool StoreSigningKeys::verify(std::string_view data, std::string_view signatureBase64) const {
  const auto signature = rt::text::base64Decode(signatureBase64);
  if (!signature || signature->empty()) return false;
  Context ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  return ctx && EVP_DigestVerifyInit(ctx.get(), nullptr, EVP_sha1(), nullptr, public_.get()) == 1 &&
         EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature->data()), signature->size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

}  // namespace desk
