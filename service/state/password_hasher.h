#pragma once
// Salted password hashes (libsodium's Argon2id string form). Only hashes are stored;
// the cost is the interactive one in service, a lower one only for tests.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace svc {

class PasswordHasher {
 public:
  enum class Cost { Interactive, Minimum };

  explicit PasswordHasher(Cost cost = Cost::Interactive);

  rt::Result<std::string> hash(std::string_view password) const;
  // False for a wrong password and for a stored text that is not a hash.
  bool verify(const std::string& storedHash, std::string_view password) const;

 private:
  unsigned long long opsLimit_;
  std::size_t memLimit_;
};

}  // namespace svc
