#pragma once
// The local stand-in store's key pair: it signs purchase data with SHA1withRSA (the
// store's scheme) with its private key, and checks signatures against the app's public
// key, as the billing service does before it hands a purchase to the app.

#include <memory>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace desk {

class StoreSigningKeys {
 public:
  // The private key from a PEM file and the public key as Base64 SubjectPublicKeyInfo;
  // an error when either cannot be read or they are not one RSA pair.
  static rt::Result<StoreSigningKeys> load(const std::string& privateKeyFile, std::string_view publicKeyBase64);

  // The Base64 signature of `data`.
  rt::Result<std::string> sign(std::string_view data) const;
  bool verify(std::string_view data, std::string_view signatureBase64) const;

 private:
  using Key = std::shared_ptr<EVP_PKEY>;
  StoreSigningKeys(Key privateKey, Key publicKey) : private_(std::move(privateKey)), public_(std::move(publicKey)) {}

  Key private_;
  Key public_;
};

}  // namespace desk
