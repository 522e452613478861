/*
 * Keeps each store as an in-memory map that is read from its file once, at opening, and written
 * back whole. StoreFolder escapes the name, picks the suffix and fills the map through the plain
 * or the protected reader. Later changes touch only the map and set dirty_; flush(), close() or
 * the destructor bring them to disk through write(). Protected stores add a sealing step, whose
 * key comes from the bound vault or from the key file. closed_ ends the use of a store, and a
 * moved-from store is marked closed as well.
 */
#include "runtime/store/store.h"

#include <sodium.h>

#include <cmath>
#include <system_error>
#include <utility>

#include "runtime/core/debug_output.h"
#include "runtime/store/atomic_file.h"
#include "runtime/store/key_vault.h"
#include "runtime/store/store_document.h"
#include "runtime/store/store_file_name.h"

namespace rt::store {
namespace {

constexpr std::string_view kPlainSuffix = ".store";
constexpr std::string_view kProtectedSuffix = ".pstore";
constexpr std::string_view kKeySuffix = ".key";

// Wipes a text that held a protected store's document (it may hold passwords).
void wipe(std::string& text) {
  // Zeroing has to come before clear(), which sets the size to 0 and would leave nothing to
  // overwrite.
  sodium_memzero(text.data(), text.size());
  text.clear();
}

void warnOpenedEmpty(std::string_view name, const Error& why) {
  debugOut("store \"" + std::string(name) + "\" opened empty: " + why.describe());
}

// For "a.pstore" this gives "a.key" in the same folder.
std::filesystem::path keyFileOf(const std::filesystem::path& sealedFile) {
  std::filesystem::path key = sealedFile;
  key.replace_extension(kKeySuffix);
  return key;
}

Result<Values> readPlain(const std::filesystem::path& file) {
  auto bytes = readWholeFile(file, kMaxStoreFileBytes);
  if (!bytes) return bytes.error();
  // No file yet is a normal first opening, so it gives an empty store and no warning.
  if (!*bytes) return Values{};
  return decodeStoreDocument(**bytes);
}


// Normalising gives "data/./a.pstore" and "data/a.pstore" the same vault name. If the absolute
// path cannot be worked out, the path is used as given.
std::string vaultName(const std::filesystem::path& sealedFile) {
  std::error_code ec;
  const auto absolute = std::filesystem::absolute(sealedFile, ec);
  return (ec ? sealedFile : absolute).lexically_normal().string();
}

// A key from the file beside the sealed file moves into the vault; the file goes once the
// vault holds it.
void moveIntoVault(KeyVault& vault, const std::filesystem::path& sealedFile, const SealKey& key) {
  // A failed save returns before the removal, so the key still has its file.
  if (!vault.save(vaultName(sealedFile), key)) return;
  std::error_code ec;
  std::filesystem::remove(keyFileOf(sealedFile), ec);
}

// The sealed file's key: from the vault when one is bound and holds it, else from the key
// file beside it (moved into the vault on the way); nullopt when neither has one.
Result<std::optional<SealKey>> existingSealKey(const std::filesystem::path& sealedFile) {
  KeyVault* vault = keyVault();
  if (vault) {
    auto stored = vault->load(vaultName(sealedFile));
    if (stored && *stored) return stored;
    // Clearing the local pointer also skips the move into the vault below; the binding itself does
    // not change.
    if (!stored) vault = nullptr;  // it cannot answer: the key files stay in use
  }
  auto fromFile = loadSealKey(keyFileOf(sealedFile));
  if (fromFile && *fromFile && vault) moveIntoVault(*vault, sealedFile, **fromFile);
  return fromFile;
}

// The key to seal with: the existing one, or a new one when there is none usable (the
// old file was unreadable without it anyway), kept in the vault when it takes it.
Result<SealKey> sealKeyFor(const std::filesystem::path& file) {
  if (auto key = existingSealKey(file); key && *key) return **key;
  if (KeyVault* vault = keyVault()) {
    const SealKey fresh = SealKey::random();
    if (vault->save(vaultName(file), fresh)) {
      std::error_code ec;
      // Lookups ask the vault first, so once it holds the fresh key an older key file has no more
      // use.
      std::filesystem::remove(keyFileOf(file), ec);
      return fresh;
    }
  }
  return createSealKey(keyFileOf(file));
}

Result<Values> readProtected(const std::filesystem::path& file, std::string_view name) {
  auto sealed = readWholeFile(file, kMaxStoreFileBytes);
  if (!sealed) return sealed.error();
  if (!*sealed) return Values{};
  // Checked only after a file was found, so a protected store without a file opens even when
  // libsodium cannot start; writing it then gives the error.
  if (!sealingAvailable()) return makeError("encryption library cannot start");
  auto key = existingSealKey(file);
  if (!key) return key.error();
  if (!*key) return makeError("its key is missing");
  auto document = unsealDocument(**sealed, **key, name);
  if (!document) return document.error();
  auto values = decodeStoreDocument(*document);
  // The decoded values have their own strings, so the text can be wiped here whether decoding
  // succeeded or failed.
  wipe(*document);
  return values;
}

// The function-local static is set up on first use, so a vault can be bound even while other
// statics are being initialised.
KeyVault*& boundVault() {
  static KeyVault* vault = nullptr;
  return vault;
}

}  // namespace

void setKeyVault(KeyVault* vault) { boundVault() = vault; }
KeyVault* keyVault() { return boundVault(); }

Store::Store(std::filesystem::path file, std::string name, bool isProtected)
    : file_(std::move(file)), name_(std::move(name)), protected_(isProtected) {}

// The source is left clean and closed, so its destructor does not write to the file that the new
// object now stands for.
Store::Store(Store&& other) noexcept
    : file_(std::move(other.file_)),
      name_(std::move(other.name_)),
      protected_(other.protected_),
      values_(std::move(other.values_)),
      dirty_(std::exchange(other.dirty_, false)),
      closed_(std::exchange(other.closed_, true)) {}

Store& Store::operator=(Store&& other) noexcept {
  // The target first writes its pending changes to its old file. Without the self check, a store
  // assigned to itself would close and lose its values.
  if (this != &other) {
    (void)close();
    file_ = std::move(other.file_);
    name_ = std::move(other.name_);
    protected_ = other.protected_;
    values_ = std::move(other.values_);
    dirty_ = std::exchange(other.dirty_, false);
    closed_ = std::exchange(other.closed_, true);
  }
  return *this;
}

Store::~Store() {
  if (auto closed = close(); !closed) debugOut("store \"" + name_ + "\" lost changes: " + closed.error().describe());
}

std::vector<std::string> Store::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& entry : values_) out.push_back(entry.first);
  return out;
}

// The pointer leads into the map. It stays valid while other keys are set or removed, but not once
// this key is removed or the store is cleared or closed.
const Value* Store::get(std::string_view key) const {
  auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

namespace {
template <class T>
std::optional<T> typed(const Value* value) {
  if (value == nullptr) return std::nullopt;
  // Nothing is converted: a key that holds the text "5" gives nullopt from number().
  if (const T* held = std::get_if<T>(value)) return *held;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> Store::text(std::string_view key) const { return typed<std::string>(get(key)); }
std::optional<double> Store::number(std::string_view key) const { return typed<double>(get(key)); }
std::optional<bool> Store::boolean(std::string_view key) const { return typed<bool>(get(key)); }
std::optional<TextList> Store::textList(std::string_view key) const { return typed<TextList>(get(key)); }

bool Store::set(std::string key, Value value) {
  if (closed_) return false;
  if (const double* number = std::get_if<double>(&value); number && !std::isfinite(*number)) return false;
  values_.insert_or_assign(std::move(key), std::move(value));
  // Set even when the new value equals the old one, so the next flush writes the file.
  dirty_ = true;
  return true;
}

bool Store::remove(std::string_view key) {
  if (closed_) return false;
  auto it = values_.find(key);
  if (it == values_.end()) return false;
  values_.erase(it);
  dirty_ = true;
  return true;
}

void Store::clear() {
  // A store that is already empty stays clean and causes no write.
  if (closed_ || values_.empty()) return;
  values_.clear();
  dirty_ = true;
}

Status Store::flush() {
  if (closed_ || !dirty_) return {};
  if (auto written = write(); !written) return written;
  // Reached only after a successful write; the early return above keeps the changes pending.
  dirty_ = false;
  return {};
}

Status Store::close() {
  if (closed_) return {};
  // The flush must come before closed_ is set, because flush() returns at once on a closed store.
  // The values are dropped even when it fails, so the returned status is the caller's one notice
  // of the loss.
  Status flushed = flush();
  closed_ = true;
  dirty_ = false;
  values_.clear();
  return flushed;
}

Status Store::write() {
  std::error_code ec;
  const auto folder = file_.parent_path();
  // create_directories returns true only when it made a folder, so a folder that already exists
  // keeps its permissions. The check of ec below covers both calls.
  if (std::filesystem::create_directories(folder, ec))
    // A folder of the app's own, private to the user like the files in it.
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all, ec);
  if (ec) return makeError("cannot create folder " + folder.string() + ": " + ec.message());
  std::string document = encodeStoreDocument(values_);
  if (!protected_) return writeFileAtomically(file_, document);

  if (!sealingAvailable()) {
    wipe(document);
    return makeError("encryption library cannot start");
  }
  auto key = sealKeyFor(file_);
  if (!key) {
    wipe(document);
    return key.error();
  }
  const std::string sealed = sealDocument(document, *key, name_);
  // From here only the sealed form is needed, and wiping now also covers a failing file write.
  wipe(document);
  return writeFileAtomically(file_, sealed);
}

Result<Store> StoreFolder::open(std::string_view name) const { return openStore(name, false); }

Result<Store> StoreFolder::openProtected(std::string_view name) const { return openStore(name, true); }

Result<Store> StoreFolder::openStore(std::string_view name, bool isProtected) const {
  auto escaped = escapeStoreName(name);
  if (!escaped) return escaped.error();
  std::string fileName = *escaped;
  fileName += isProtected ? kProtectedSuffix : kPlainSuffix;
  Store store(folder_ / fileName, std::string(name), isProtected);
  // A failed read leaves dirty_ false, so the file on disk stays as it is until a change is
  // flushed.
  auto values = isProtected ? readProtected(store.file_, name) : readPlain(store.file_);
  if (values)
    store.values_ = std::move(*values);
  else
    warnOpenedEmpty(name, values.error());
  return store;
}

}  // namespace rt::store
