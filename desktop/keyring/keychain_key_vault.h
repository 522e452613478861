#pragma once
// The protected stores' key vault in the desktop's keyring (the Secret Service, through
// QtKeychain). Keychain calls answer asynchronously; the store asks synchronously, so each
// call waits for its answer (at most a few seconds) and the keys are kept in memory after
// the first answer, so that only a new key's first use talks to the keyring during a run.

#include <QString>
#include <map>
#include <string>

#include "runtime/store/key_vault.h"

namespace desk {

class KeychainKeyVault final : public rt::store::KeyVault {
 public:
  static constexpr int kAnswerTimeoutMs = 3000;

  explicit KeychainKeyVault(QString service = QStringLiteral("lumo-app"));

  // Whether a keyring answers (an absent entry counts as an answer); `why` gets the reason when not.
  bool available(std::string* why = nullptr);

  std::string describe() const override;
  rt::Result<std::optional<rt::store::SealKey>> load(std::string_view name) override;
  rt::Status save(std::string_view name, const rt::store::SealKey& key) override;

 private:
  QString service_;
  std::map<std::string, rt::store::SealKey, std::less<>> known_;
};

}  // namespace desk
