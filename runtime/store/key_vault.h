#pragma once
// Where protected stores keep their keys: the platform's keyring when it has one, by role;
// otherwise the 0600 key file beside each sealed file. With a vault bound, a key found in
// a key file moves into the vault (and the file goes), and new keys go to the vault only.
// A vault that cannot answer leaves the key files in use. Keys are named by the sealed
// file's absolute path, so two data folders never share a key.

#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/store/sealed_document.h"

namespace rt::store {

class KeyVault {
 public:
  virtual ~KeyVault() = default;
  // For the debug line that says where keys are kept ("the desktop keyring").
  virtual std::string describe() const = 0;
  // The key stored under `name`; nullopt when there is none; an error when the vault cannot answer.
  virtual Result<std::optional<SealKey>> load(std::string_view name) = 0;
  virtual Status save(std::string_view name, const SealKey& key) = 0;
};

// Binds the process's vault (null: key files only); it must outlive every protected store use.
void setKeyVault(KeyVault* vault);
KeyVault* keyVault();

}  // namespace rt::store
