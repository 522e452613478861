#include "desktop/keyring/keychain_key_vault.h"

#include <QEventLoop>
#include <QTimer>
#include <cstring>
#include <memory>
#include <qt6keychain/keychain.h>

namespace desk {
namespace {

// Runs a keychain job to its end on a local loop: the caller needs the answer now.
bool runToEnd(QKeychain::Job& job) {
  QEventLoop wait;
  bool finished = false;
  QObject::connect(&job, &QKeychain::Job::finished, &wait, [&] {
    finished = true;
    wait.quit();
  });
  QTimer::singleShot(KeychainKeyVault::kAnswerTimeoutMs, &wait, &QEventLoop::quit);
  job.start();
  // Only the keyring's answer is waited for; taps and keys wait for the app's own loop.
  if (!finished) wait.exec(QEventLoop::ExcludeUserInputEvents);
  return finished;
}

std::string errorOf(const QKeychain::Job& job) {
  return job.errorString().isEmpty() ? "keyring error " + std::to_string(job.error()) : job.errorString().toStdString();
}

}  // namespace

KeychainKeyVault::KeychainKeyVault(QString service) : service_(std::move(service)) {}

std::string KeychainKeyVault::describe() const { return "the desktop keyring (Secret Service)"; }

bool KeychainKeyVault::available(std::string* why) {
  QKeychain::ReadPasswordJob job(service_);
  job.setAutoDelete(false);
  job.setKey(QStringLiteral("lumo-keyring-probe"));
  if (!runToEnd(job)) {
    if (why) *why = "the keyring did not answer";
    return false;
  }
  if (job.error() == QKeychain::NoError || job.error() == QKeychain::EntryNotFound) return true;
  if (why) *why = errorOf(job);
  return false;
}

rt::Result<std::optional<rt::store::SealKey>> KeychainKeyVault::load(std::string_view name) {
  if (const auto it = known_.find(name); it != known_.end()) return std::optional<rt::store::SealKey>(it->second);
  QKeychain::ReadPasswordJob job(service_);
  job.setAutoDelete(false);
  job.setKey(QString::fromStdString(std::string(name)));
  if (!runToEnd(job)) return rt::makeError("the keyring did not answer");
  if (job.error() == QKeychain::EntryNotFound) return std::optional<rt::store::SealKey>();
  if (job.error() != QKeychain::NoError) return rt::makeError(errorOf(job));
  QByteArray bytes = job.binaryData();
  if (bytes.size() != static_cast<qsizetype>(rt::store::SealKey::kSize)) {
    bytes.fill('\0');
    return rt::makeError("the keyring's entry is no store key");
  }
  rt::store::SealKey key;
  std::memcpy(key.data(), bytes.constData(), rt::store::SealKey::kSize);
  bytes.fill('\0');
  known_.insert_or_assign(std::string(name), key);
  return std::optional<rt::store::SealKey>(key);
}

rt::Status KeychainKeyVault::save(std::string_view name, const rt::store::SealKey& key) {
  QKeychain::WritePasswordJob job(service_);
  job.setAutoDelete(false);
  job.setKey(QString::fromStdString(std::string(name)));
  QByteArray bytes(reinterpret_cast<const char*>(key.data()), static_cast<qsizetype>(rt::store::SealKey::kSize));
  job.setBinaryData(bytes);
  bytes.fill('\0');
  if (!runToEnd(job)) return rt::makeError("the keyring did not answer");
  if (job.error() != QKeychain::NoError) return rt::makeError(errorOf(job));
  known_.insert_or_assign(std::string(name), key);
  return {};
}

}  // namespace desk
