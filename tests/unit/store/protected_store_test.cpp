/*
 * Checks that a protected store reads back what was written, and that damage to its sealed file or
 * its key makes it open empty with one warning instead of failing. The fixture first writes a good
 * store into a temporary folder; most tests then change the raw bytes of the sealed file or the
 * key file and open the store again. No test here binds a key vault, so the key lies in a file
 * beside the store, where a test can replace or remove it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "runtime/store/sealed_document.h"
#include "runtime/store/store.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using rt::store::StoreFolder;

constexpr const char* kName = "lumora.auth";

// Returns the bytes unchanged by text conversion. A file that cannot be opened gives an empty
// string, not an error.
std::string readRaw(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the whole file. The stream closes on return, so a store opened next sees all the bytes.
void writeRaw(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

class ProtectedStore : public ::testing::Test {
 protected:
  // The close writes the sealed file and its key before the test body runs. The two values double
  // as the plain text that tests search for in files and warnings.
  void SetUp() override {
    auto store = folder_.openProtected(kName);
    ASSERT_TRUE(store.ok());
    store->setText("mid", "member7");
    store->setText("mpass", "hunter2");
    ASSERT_TRUE(store->close().ok());
  }

  std::filesystem::path sealedFile() const { return dir_.path() / "lumora.auth.pstore"; }
  std::filesystem::path keyFile() const { return dir_.path() / "lumora.auth.key"; }

  // Opens the store and tells whether it came up empty with exactly one warning.
  void expectOpensEmptyWithWarning() {
    // Capturing has to start before the open, because the warning is given during it.
    store_test::DebugCapture debug;
    auto store = folder_.openProtected(kName);
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store->keys().empty());
    // Stops here on any other count, since the next check reads the first line.
    ASSERT_EQ(debug.lines().size(), 1u) << debug.all();
    EXPECT_NE(debug.lines()[0].find("store \"lumora.auth\" opened empty"), std::string::npos) << debug.lines()[0];
    EXPECT_EQ(debug.all().find("hunter2"), std::string::npos);
  }

  store_test::TempFolder dir_;
  // Must stay below dir_: members are initialised in declaration order, and this one reads
  // dir_.path().
  StoreFolder folder_{dir_.path()};
};

TEST_F(ProtectedStore, RoundTripsAndKeepsNothingReadableOnDisk) {
  auto store = folder_.openProtected(kName);
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(store->isProtected());
  EXPECT_EQ(store->text("mid"), "member7");
  EXPECT_EQ(store->text("mpass"), "hunter2");
  const std::string onDisk = readRaw(sealedFile());
  EXPECT_EQ(onDisk.find("hunter2"), std::string::npos);
  EXPECT_EQ(onDisk.find("member7"), std::string::npos);
  // "mpass" is a key and not a value, so the names of the entries must be sealed as well.
  EXPECT_EQ(onDisk.find("mpass"), std::string::npos);
  // The plain store of the same name is another file and sees nothing.
  EXPECT_TRUE(folder_.open(kName)->keys().empty());
}

TEST_F(ProtectedStore, FileAndKeyAreMode0600) {
  for (const auto& file : {sealedFile(), keyFile()}) {
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0) << file;
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
  }
  // The key file is the bare key with no header, so tests below can swap the key by writing just
  // its bytes.
  EXPECT_EQ(std::filesystem::file_size(keyFile()), rt::store::SealKey::kSize);
}

TEST_F(ProtectedStore, EveryRewriteUsesAFreshNonce) {
  const std::string before = readRaw(sealedFile());
  {
    auto store = folder_.openProtected(kName);
    store->setText("mid", "member7");  // same values, rewritten
    ASSERT_TRUE(store->flush().ok());
  }
  const std::string after = readRaw(sealedFile());
  // Equal sizes rule out a change of length as the reason the bytes differ. With the same values
  // and the same key, the difference has to come from the sealing.
  ASSERT_EQ(before.size(), after.size());
  EXPECT_NE(before, after);
}

// The parameter is the offset of the byte to change. npos means the last byte, whose offset is
// unknown when the values are listed because it depends on the file's length.
class TamperedProtectedStore : public ProtectedStore, public ::testing::WithParamInterface<std::size_t> {};

// Offsets: inside the magic, the nonce, the ciphertext, and the last byte of the tag.
TEST_P(TamperedProtectedStore, AnyFlippedByteOpensEmpty) {
  std::string bytes = readRaw(sealedFile());
  const std::size_t at = GetParam() == std::string::npos ? bytes.size() - 1 : GetParam();
  ASSERT_LT(at, bytes.size());
  // XOR with 1 changes any byte value, so the file is sure to differ from the sealed one, by a
  // single bit.
  bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
  writeRaw(sealedFile(), bytes);
  expectOpensEmptyWithWarning();
}

// Offsets 0 and 7 fall in the magic, 8 and 31 in the nonce, 32 and 40 in the ciphertext, so both
// edges of the header fields are covered.
INSTANTIATE_TEST_SUITE_P(Offsets, TamperedProtectedStore,
                         ::testing::Values(std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{31},
                                           std::size_t{32}, std::size_t{40}, std::string::npos));

class TruncatedProtectedStore : public ProtectedStore, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TruncatedProtectedStore, OpensEmpty) {
  std::string bytes = readRaw(sealedFile());
  // The cut must be shorter than the file. Otherwise substr would return all of it and the store
  // would open normally.
  ASSERT_LT(GetParam(), bytes.size());
  writeRaw(sealedFile(), bytes.substr(0, GetParam()));
  expectOpensEmptyWithWarning();
}

// An empty file, inside the header, one byte short of the smallest sealed file, inside the ciphertext.
INSTANTIATE_TEST_SUITE_P(Lengths, TruncatedProtectedStore,
                         ::testing::Values(std::size_t{0}, std::size_t{5}, std::size_t{47}, std::size_t{60}));

// Computed here because the full length is not known when the parameter list above is built.
TEST_F(ProtectedStore, OneByteShortOfTheFullFileOpensEmpty) {
  std::string bytes = readRaw(sealedFile());
  bytes.pop_back();
  writeRaw(sealedFile(), bytes);
  expectOpensEmptyWithWarning();
}

// This key has the right size, so its length gives no ground to refuse it and the failure must
// come from unsealing.
TEST_F(ProtectedStore, FileSealedWithAnotherKeyOpensEmpty) {
  const auto other = rt::store::SealKey::random();
  writeRaw(keyFile(), std::string(reinterpret_cast<const char*>(other.data()), rt::store::SealKey::kSize));
  expectOpensEmptyWithWarning();
}

TEST_F(ProtectedStore, MissingOrBrokenKeyFileOpensEmpty) {
  std::filesystem::remove(keyFile());
  expectOpensEmptyWithWarning();
  // Five bytes, so this key file exists but cannot hold a whole key. The sealed file is the same
  // as in the first case.
  writeRaw(keyFile(), "short");
  expectOpensEmptyWithWarning();
}

TEST_F(ProtectedStore, FileOfAnotherProtectedStoreMovedHereOpensEmpty) {
  // Same folder, same key scheme, different name: the name is bound into the seal.
  {
    auto other = folder_.openProtected("other.auth");
    other->setText("mpass", "hunter2");
  }
  // The key is copied too, so that the seal matches its key and the store's name is the one thing
  // left that differs.
  std::filesystem::copy_file(dir_.path() / "other.auth.key", keyFile(),
                             std::filesystem::copy_options::overwrite_existing);
  std::filesystem::copy_file(dir_.path() / "other.auth.pstore", sealedFile(),
                             std::filesystem::copy_options::overwrite_existing);
  expectOpensEmptyWithWarning();
}

// Covers a wrong key and then a missing one. In both halves the store opens empty, takes a value
// and writes it when its scope ends; reading it back shows that the new sealed file and the key in
// use fit together again.
TEST_F(ProtectedStore, AfterAForeignFileTheNextWriteIsReadableAgain) {
  const auto other = rt::store::SealKey::random();
  writeRaw(keyFile(), std::string(reinterpret_cast<const char*>(other.data()), rt::store::SealKey::kSize));
  {
    // Takes in the warning that this open is expected to give; nothing checks it here.
    store_test::DebugCapture quiet;
    auto store = folder_.openProtected(kName);
    store->setText("pid", "p1");
  }
  EXPECT_EQ(folder_.openProtected(kName)->text("pid"), "p1");
  std::filesystem::remove(keyFile());
  {
    store_test::DebugCapture quiet;
    auto store = folder_.openProtected(kName);
    store->setText("pid", "p2");
  }
  EXPECT_EQ(folder_.openProtected(kName)->text("pid"), "p2");
}

}  // namespace
