/*
 * Creates and checks password hashes with libsodium. The constructor fixes the cost for new
 * hashes, and a memory limit of 0 records that the library failed to start.
 */
#include "service/state/password_hasher.h"

#include <sodium.h>

namespace svc {

PasswordHasher::PasswordHasher(Cost cost)
    : opsLimit_(cost == Cost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN),
      memLimit_(cost == Cost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN) {
  // sodium_init is safe to call more than once; on failure hash() refuses to work.
  if (sodium_init() < 0) memLimit_ = 0;
}

rt::Result<std::string> PasswordHasher::hash(std::string_view password) const {
  if (memLimit_ == 0) return rt::makeError("libsodium could not start");
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, password.data(), password.size(), opsLimit_, memLimit_) != 0)
    return rt::makeError("password hashing failed (out of memory?)");
  return std::string(out);
}

bool PasswordHasher::verify(const std::string& storedHash, std::string_view password) const {
  // STRBYTES includes the closing zero, so a stored hash must be shorter.
  if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES) return false;
  // The stored text carries its own salt and cost, so hashes made at another cost still verify.
  return crypto_pwhash_str_verify(storedHash.c_str(), password.data(), password.size()) == 0;
}

}  // namespace svc
