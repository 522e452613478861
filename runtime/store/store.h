#pragma once
// Named local stores in the platform's shape: open a store by name, read and write
// typed keys, flush, close. Each store is one file in the data folder the caller names;
// every write replaces the file atomically, so a crash leaves the old or the new
// contents. A file that cannot be read opens as an empty store, with a warning on the
// debug output that names the store but never shows its contents.
//
// Files: "<escaped name>.store" holds the JSON store document (store_document.h);
// a protected store is "<escaped name>.pstore", the same document sealed with
// authenticated encryption (sealed_document.h), with its key in "<escaped name>.key".
// All are written with mode 0600.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/store/sealed_document.h"
#include "runtime/store/store_value.h"

namespace rt::store {

// Stores larger than this are not ours to read; they open as empty.
inline constexpr std::size_t kMaxStoreFileBytes = 16 * 1024 * 1024;

class Store {
 public:
  Store(Store&& other) noexcept;
  Store& operator=(Store&& other) noexcept;
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;
  // Closes the store: pending changes are written (a failure is a debug warning).
  ~Store();

  const std::string& name() const { return name_; }
  bool isProtected() const { return protected_; }

  bool has(std::string_view key) const { return values_.find(key) != values_.end(); }
  std::vector<std::string> keys() const;
  // Nullptr when the key is missing.
  const Value* get(std::string_view key) const;
  // The value when the key holds one of that type, else nullopt.
  std::optional<std::string> text(std::string_view key) const;
  std::optional<double> number(std::string_view key) const;
  std::optional<bool> boolean(std::string_view key) const;
  std::optional<TextList> textList(std::string_view key) const;

  // Sets a key; false (and nothing changes) for a non-finite number, which no store
  // file can hold, or after close().
  bool set(std::string key, Value value);
  bool setText(std::string key, std::string text) { return set(std::move(key), Value(std::move(text))); }
  bool setNumber(std::string key, double number) { return set(std::move(key), Value(number)); }
  bool setBoolean(std::string key, bool flag) { return set(std::move(key), Value(flag)); }
  bool setTextList(std::string key, TextList list) { return set(std::move(key), Value(std::move(list))); }
  bool remove(std::string_view key);
  void clear();

  // Writes the values now when they changed since the last write. On failure the
  // changes stay pending, so a later flush or close tries again.
  Status flush();
  // Flushes and ends this use of the store: its values are forgotten and further
  // changes are refused. A second close does nothing.
  Status close();

 private:
  friend class StoreFolder;
  Store(std::filesystem::path file, std::string name, bool isProtected);

  Status write();

  std::filesystem::path file_;
  std::string name_;
  bool protected_ = false;
  Values values_;
  bool dirty_ = false;
  bool closed_ = false;
};

// The data folder where the stores live; the app passes the user's data folder.
class StoreFolder {
 public:
  explicit StoreFolder(std::filesystem::path folder) : folder_(std::move(folder)) {}

  const std::filesystem::path& path() const { return folder_; }

  // An error only for a name that cannot be a store name (empty or too long);
  // a missing, unreadable or corrupt file gives an empty store.
  Result<Store> open(std::string_view name) const;
  // The protected store of that name: sealed file, key file beside it. A tampered,
  // truncated or foreign file (other key, other name) opens as empty.
  Result<Store> openProtected(std::string_view name) const;

 private:
  Result<Store> openStore(std::string_view name, bool isProtected) const;

  std::filesystem::path folder_;
};

}  // namespace rt::store
