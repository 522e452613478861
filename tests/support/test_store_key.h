#pragma once
// A fresh RSA 2048 store key pair for a test: the private half written as PEM (mode 0600)
// to a file, the public half as Base64 SubjectPublicKeyInfo, as the settings carry it.

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <string>

#include "runtime/text/base64.h"

namespace testing_support {

struct TestStoreKey {
  std::string privateKeyFile;
  std::string publicKeyBase64;  // empty when the pair could not be made
};

inline TestStoreKey makeTestStoreKey(const std::string& privateKeyFile) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  if (!key) return {privateKeyFile, {}};
  std::unique_ptr<FILE, decltype(&std::fclose)> file(std::fopen(privateKeyFile.c_str(), "wb"), std::fclose);
  if (!file || ::chmod(privateKeyFile.c_str(), 0600) != 0 ||
      PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
    return {privateKeyFile, {}};
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key.get(), &der);
  if (size <= 0) return {privateKeyFile, {}};
  std::string publicKey =
      rt::text::base64Encode(std::string_view(reinterpret_cast<char*>(der), static_cast<std::size_t>(size)));
  OPENSSL_free(der);
  return {privateKeyFile, std::move(publicKey)};
}

}  // namespace testing_support
