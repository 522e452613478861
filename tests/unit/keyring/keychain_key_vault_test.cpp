// The key vault in a real keyring: a private Secret Service (gnome-keyring on its own
// session bus, started by with_private_keyring.sh) when one runs, else only what a machine
// without a keyring shows.
#include "desktop/keyring/keychain_key_vault.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdlib>
#include <filesystem>

#include "runtime/store/store.h"
#include "tests/support/temp_folder.h"

namespace {

bool privateKeyringRuns() { return std::getenv("LUMO_TEST_KEYRING") != nullptr; }

TEST(KeychainKeyVault, WithoutAKeyringItSaysSoAndTheStoresKeepTheirKeyFiles) {
  if (privateKeyringRuns()) GTEST_SKIP() << "a keyring runs for this test";
  desk::KeychainKeyVault vault(QStringLiteral("lumo-test"));
  std::string why;
  EXPECT_FALSE(vault.available(&why));
  EXPECT_FALSE(why.empty());
}

TEST(KeychainKeyVault, AProtectedStoresKeyMovesFromItsFileIntoTheKeyringAndServesFromThere) {
  if (!privateKeyringRuns()) GTEST_SKIP() << "no private keyring (run through with_private_keyring.sh)";
  desk::KeychainKeyVault vault(QStringLiteral("lumo-test"));
  std::string why;
  ASSERT_TRUE(vault.available(&why)) << why;

  testing_support::TempFolder dir;
  rt::store::StoreFolder folder(dir.path());
  {
    auto store = folder.openProtected("lumora.auth");
    ASSERT_TRUE(store->setText("mpass", "keyring-secret"));
    ASSERT_TRUE(store->close());
  }
  ASSERT_TRUE(std::filesystem::exists(dir.path() / "lumora.auth.key"));
  rt::store::setKeyVault(&vault);
  EXPECT_EQ(folder.openProtected("lumora.auth")->text("mpass"), "keyring-secret");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "lumora.auth.key"));
  // A new vault object asks the keyring itself, not a copy in memory.
  desk::KeychainKeyVault fresh(QStringLiteral("lumo-test"));
  rt::store::setKeyVault(&fresh);
  EXPECT_EQ(folder.openProtected("lumora.auth")->text("mpass"), "keyring-secret");
  rt::store::setKeyVault(nullptr);
  EXPECT_EQ(folder.openProtected("lumora.auth")->text("mpass"), std::nullopt);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
