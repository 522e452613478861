#pragma once
// Checks the store's signature of purchase data: RSA with SHA-1 (the store's scheme),
// the public key as Base64 SubjectPublicKeyInfo, the signature as Base64.

#include <string_view>

namespace svc::web {

bool verifyStoreSignature(std::string_view publicKeyBase64, std::string_view signedData,
                          std::string_view signatureBase64);

}  // namespace svc::web
