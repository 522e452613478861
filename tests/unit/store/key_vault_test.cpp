// Protected stores with the platform's keyring bound: new keys go there, a key file's key
// moves there, and a keyring that cannot answer leaves the key files in use.
#include "runtime/store/key_vault.h"

#include <gtest/gtest.h>

#include <map>

#include "runtime/store/store.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using rt::store::SealKey;
using rt::store::StoreFolder;

// Keeps keys in a map in memory, so a test can count what was stored and switch the keyring off
// without touching the real one.
class FakeVault final : public rt::store::KeyVault {
 public:
  // While false, load and save both return an error. That is a different answer from load's empty
  // optional, which means the keyring works but holds no such key.
  bool answers = true;
  std::map<std::string, SealKey, std::less<>> keys;

  std::string describe() const override { return "a test keyring"; }
  rt::Result<std::optional<SealKey>> load(std::string_view name) override {
    if (!answers) return rt::makeError("no keyring");
    const auto it = keys.find(name);
    if (it == keys.end()) return std::optional<SealKey>();
    return std::optional<SealKey>(it->second);
  }
  rt::Status save(std::string_view name, const SealKey& key) override {
    if (!answers) return rt::makeError("no keyring");
    keys.insert_or_assign(std::string(name), key);
    return {};
  }
};

class KeyVaultTest : public ::testing::Test {
 protected:
  // The binding lives outside the fixture and points at vault_. This body runs before the members
  // are destroyed, so the pointer is cleared while vault_ still exists and the next test starts
  // unbound.
  ~KeyVaultTest() override { rt::store::setKeyVault(nullptr); }

  void save(const std::string& secret) {
    auto store = folder_.openProtected("lumora.auth");
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->setText("mpass", secret));
    ASSERT_TRUE(store->close());
  }
  // Opens the store anew on each call, so the text comes from the file and needs its key, not from
  // values some earlier store still holds.
  std::optional<std::string> read() { return folder_.openProtected("lumora.auth")->text("mpass"); }
  bool keyFileExists() const { return std::filesystem::exists(dir_.path() / "lumora.auth.key"); }

  store_test::TempFolder dir_;
  StoreFolder folder_{dir_.path()};
  FakeVault vault_;
};

TEST_F(KeyVaultTest, ANewKeyGoesToTheKeyringAndNoKeyFileIsWritten) {
  rt::store::setKeyVault(&vault_);
  save("secret-1");
  EXPECT_EQ(vault_.keys.size(), 1u);
  EXPECT_FALSE(keyFileExists());
  EXPECT_EQ(read(), "secret-1");
  // Without the keyring the file cannot be opened: its key is nowhere else.
  rt::store::setKeyVault(nullptr);
  EXPECT_EQ(read(), std::nullopt);
}

TEST_F(KeyVaultTest, AKeyFilesKeyMovesIntoTheKeyringOnceOneAppears) {
  // No vault is bound yet, so this key has to go to a key file.
  save("secret-2");
  ASSERT_TRUE(keyFileExists());
  rt::store::setKeyVault(&vault_);
  // Opening to read is enough to move the key: no write happens between this and the two checks
  // below.
  EXPECT_EQ(read(), "secret-2");
  EXPECT_EQ(vault_.keys.size(), 1u);
  EXPECT_FALSE(keyFileExists());
  save("secret-3");
  EXPECT_EQ(read(), "secret-3");
  EXPECT_FALSE(keyFileExists());
}

TEST_F(KeyVaultTest, AKeyringThatCannotAnswerLeavesTheKeyFileInUse) {
  vault_.answers = false;
  rt::store::setKeyVault(&vault_);
  save("secret-4");
  EXPECT_TRUE(keyFileExists());
  EXPECT_EQ(read(), "secret-4");
  rt::store::setKeyVault(nullptr);
  // Unbinding the vault changes nothing here, because the key was in the file all along.
  EXPECT_EQ(read(), "secret-4");
}

TEST_F(KeyVaultTest, TwoDataFoldersNeverShareAKey) {
  rt::store::setKeyVault(&vault_);
  save("first");
  store_test::TempFolder otherDir;
  StoreFolder other(otherDir.path());
  auto store = other.openProtected("lumora.auth");
  ASSERT_TRUE(store->setText("mpass", "second"));
  ASSERT_TRUE(store->close());
  // Both folders use the same store name, so two entries mean the keyring name also depends on the
  // folder.
  EXPECT_EQ(vault_.keys.size(), 2u);
  EXPECT_EQ(read(), "first");
  EXPECT_EQ(other.openProtected("lumora.auth")->text("mpass"), "second");
}

}  // namespace
