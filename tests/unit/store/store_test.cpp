/*
 * Checks plain stores by writing through one Store and reading through another opened later on the
 * same folder. Changes reach the disk on flush, on close or when the store is destroyed, so many
 * tests end a scope or a statement to force the write. A missing file opens empty in silence,
 * while one that cannot be read as a store opens empty with a single warning that must not show
 * its contents. The rest covers permissions, refused values and a write that fails and is tried
 * again.
 */
#include "runtime/store/store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "tests/unit/store/store_test_support.h"

namespace {

using rt::store::StoreFolder;
using rt::store::TextList;

// Creates or replaces the file, but its folder must already exist, as a stream makes none. The
// bytes are written out by the time this returns.
void writeRaw(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

TEST(Store, TypedValuesSurviveCloseAndReopen) {
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  {
    auto store = folder.open("pelm.member.16605");
    ASSERT_TRUE(store.ok());
    EXPECT_TRUE(store->keys().empty());
    EXPECT_TRUE(store->setNumber("versionURLSet", 3.5));
    EXPECT_TRUE(store->setText("performerURLType", "\xE6\x97\xA5\xE6\x9C\xAC \"quoted\"\n"));
    EXPECT_TRUE(store->setBoolean("flag", false));
    EXPECT_TRUE(store->setTextList("template", TextList{"hello", "", "\xE3\x81\x82"}));
    EXPECT_TRUE(store->setText("empty", ""));
    // The destructor closes, which writes.
  }
  auto store = folder.open("pelm.member.16605");
  ASSERT_TRUE(store.ok());
  // Keys come back sorted and not in the order they were set: "versionURLSet" was set first and is
  // listed last.
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"empty", "flag", "performerURLType", "template", "versionURLSet"}));
  EXPECT_EQ(store->number("versionURLSet"), 3.5);
  EXPECT_EQ(store->text("performerURLType"), "\xE6\x97\xA5\xE6\x9C\xAC \"quoted\"\n");
  // Compares an optional with false, so a missing key would fail here: a stored false is not the
  // same as nothing.
  EXPECT_EQ(store->boolean("flag"), false);
  EXPECT_EQ(store->textList("template"), (TextList{"hello", "", "\xE3\x81\x82"}));
  EXPECT_EQ(store->text("empty"), "");
  // Typed reads never convert: a number is not a text, a missing key is nothing.
  EXPECT_EQ(store->text("versionURLSet"), std::nullopt);
  // A stored false is not read as the number 0 either.
  EXPECT_EQ(store->number("flag"), std::nullopt);
  EXPECT_EQ(store->text("missing"), std::nullopt);
  EXPECT_EQ(store->get("missing"), nullptr);
}

TEST(Store, RemoveAndClearAreWrittenToo) {
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  {
    auto store = folder.open("s");
    store->setText("a", "1");
    store->setText("b", "2");
    // Puts both keys on disk first, so the removal below has to change a file that already holds
    // "a".
    ASSERT_TRUE(store->flush().ok());
    EXPECT_TRUE(store->remove("a"));
    // The result tells whether the key was there, so a second removal answers false.
    EXPECT_FALSE(store->remove("a"));
  }
  EXPECT_EQ(folder.open("s")->keys(), std::vector<std::string>{"b"});
  {
    auto store = folder.open("s");
    // No flush follows; the end of the scope must write the now empty store over the old contents.
    store->clear();
  }
  EXPECT_TRUE(folder.open("s")->keys().empty());
}

TEST(Store, StoresOfDifferentNamesAreSeparateFiles) {
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  // The store is a temporary, destroyed at the end of the statement, and that writes its file
  // before the next line runs.
  folder.open("filter_items")->setTextList("handle_names", {"x"});
  folder.open("pelm.member.16605")->setNumber("mic_volume", 50);
  EXPECT_EQ(dir.fileNames(), (std::vector<std::string>{"filter_items.store", "pelm.member.16605.store"}));
  EXPECT_FALSE(folder.open("filter_items")->has("mic_volume"));
  EXPECT_EQ(folder.open("pelm.member.16605")->number("mic_volume"), 50);
}

TEST(Store, RefusesNonFiniteNumbersAndChangesAfterClose) {
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  auto store = folder.open("s");
  // The file is JSON, which has no way to write NaN or infinity. A refused number leaves the key
  // unset.
  EXPECT_FALSE(store->setNumber("n", std::numeric_limits<double>::quiet_NaN()));
  EXPECT_FALSE(store->setNumber("n", std::numeric_limits<double>::infinity()));
  EXPECT_FALSE(store->has("n"));
  EXPECT_TRUE(store->setNumber("n", -0.25));
  EXPECT_TRUE(store->close().ok());
  EXPECT_FALSE(store->setNumber("n", 1));
  // Closing also empties the store in memory, so the key is gone here although the file still
  // holds -0.25.
  EXPECT_FALSE(store->has("n"));
  EXPECT_EQ(folder.open("s")->number("n"), -0.25);
}

TEST(Store, FileAndTheFolderItMadeArePrivateToTheUser) {
  store_test::TempFolder dir;
  // Neither "new" nor "new/folder" exists yet, so the store has to make both levels.
  StoreFolder folder(dir.path() / "new" / "folder");
  // The temporary store closes within this statement, so the file is there for the stat below.
  ASSERT_TRUE(folder.open("s")->setText("k", "v"));
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "new" / "folder" / "s.store").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((dir.path() / "new" / "folder").c_str(), &info), 0);
  // A folder needs the execute bit for its owner to reach the files in it, hence 0700 and not
  // 0600.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Store, MissingFileOpensEmptyWithoutWarning) {
  store_test::TempFolder dir;
  store_test::DebugCapture debug;
  auto store = StoreFolder(dir.path()).open("never.written");
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(store->keys().empty());
  EXPECT_TRUE(debug.lines().empty()) << debug.all();
  // Closing succeeds with nothing to write, and the check below shows that it creates no file.
  EXPECT_TRUE(store->close().ok());
  EXPECT_TRUE(dir.fileNames().empty()) << "an unchanged store writes nothing";
}

// A store file's content and a part of it the warning must not show.
struct BadFile {
  std::string content;
  // The default suits contents that carry this word. The cases with oversized numbers name their
  // own digits instead, because an error message could quote the number it failed on.
  std::string secret = "hunter2";
};

class UnreadableStoreFile : public ::testing::TestWithParam<BadFile> {};

TEST_P(UnreadableStoreFile, OpensEmptyWithAWarningThatShowsNoContents) {
  store_test::TempFolder dir;
  writeRaw(dir.path() / "s.store", GetParam().content);
  // Set up before the open, which is when the warning is given.
  store_test::DebugCapture debug;
  auto store = StoreFolder(dir.path()).open("s");
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(store->keys().empty());
  ASSERT_EQ(debug.lines().size(), 1u) << debug.all();
  EXPECT_NE(debug.lines()[0].find("store \"s\" opened empty"), std::string::npos) << debug.lines()[0];
  EXPECT_EQ(debug.lines()[0].find(GetParam().secret), std::string::npos) << debug.lines()[0];
  // The next write replaces the bad file with a good one.
  store->setText("k", "v");
  ASSERT_TRUE(store->close().ok());
  EXPECT_EQ(StoreFolder(dir.path()).open("s")->text("k"), "v");
}

// After torn and non-JSON text come valid documents of the wrong shape: another or no `lumoStore`
// number, `values` as a list, a value that is an object or null, a list mixing text with a number.
// One bad value is enough to empty the whole store. With {"hunter2":null} the secret is a key, so
// key names must stay out of the warning too. 5e515 and 1e400 overflow because a double ends near
// 1.8e308.
INSTANTIATE_TEST_SUITE_P(
    Files, UnreadableStoreFile,
    ::testing::Values(BadFile{"{\"lumoStore\":1,\"values\":{\"k\":\"hunter2\""},  // torn
                      BadFile{"not json hunter2"}, BadFile{"[\"hunter2\"]"},
                      BadFile{"{\"lumoStore\":2,\"values\":{\"k\":\"hunter2\"}}"},
                      BadFile{"{\"values\":{\"k\":\"hunter2\"}}"}, BadFile{"{\"lumoStore\":1,\"values\":[]}"},
                      BadFile{"{\"lumoStore\":1,\"values\":{\"k\":{\"x\":\"hunter2\"}}}"},
                      BadFile{"{\"lumoStore\":1,\"values\":{\"k\":[\"hunter2\",1]}}"},
                      BadFile{"{\"lumoStore\":1,\"values\":{\"hunter2\":null}}"},
                      BadFile{std::string("\0\xff\xfe hunter2", 10)}, BadFile{std::string()},
                      // Numbers beyond a double, bare and as a value.
                      BadFile{"5e515", "515"}, BadFile{"1e400", "400"},
                      BadFile{"{\"lumoStore\":1,\"values\":{\"k\":-123456789e999}}", "123456789"},
                      // Nesting far deeper than any store document (it once took seconds and
                      // hundreds of megabytes to read).
                      BadFile{std::string(2'000'000, '[') + "\"hunter2\"" + std::string(2'000'000, ']')}));

// Something does exist at the path, so this counts as unreadable and gives a warning, unlike a
// missing file.
TEST(Store, AFolderInPlaceOfTheFileOpensEmpty) {
  store_test::TempFolder dir;
  std::filesystem::create_directory(dir.path() / "s.store");
  store_test::DebugCapture debug;
  auto store = StoreFolder(dir.path()).open("s");
  ASSERT_TRUE(store.ok());
  EXPECT_TRUE(store->keys().empty());
  EXPECT_EQ(debug.lines().size(), 1u) << debug.all();
}

TEST(Store, FailedFlushKeepsChangesPendingForTheNextTry) {
  store_test::TempFolder dir;
  const auto blocked = dir.path() / "blocked";
  // A plain file at the folder's path makes creating the folder fail, even for a root user, whom
  // permissions would not stop.
  writeRaw(blocked, "a file where the data folder should be");
  StoreFolder folder(blocked);
  auto store = folder.open("s");
  store->setText("k", "v");
  EXPECT_FALSE(store->flush().ok());
  EXPECT_EQ(store->text("k"), "v");
  std::filesystem::remove(blocked);
  // Nothing was set since the failed flush, so this has to write the change that was kept. A flush
  // that had dropped it would also succeed, which is why the next line reads the file back.
  EXPECT_TRUE(store->flush().ok());
  EXPECT_EQ(folder.open("s")->text("k"), "v");
}

TEST(Store, OversizedFileOpensEmpty) {
  store_test::TempFolder dir;
  // The filler alone is as long as the limit, so the JSON around it takes the file over. The
  // document is otherwise well formed, which leaves its size as the reason to refuse it.
  writeRaw(dir.path() / "s.store", "{\"lumoStore\":1,\"values\":{\"k\":\"" +
                                       std::string(rt::store::kMaxStoreFileBytes, 'x') + "\"}}");
  store_test::DebugCapture debug;
  EXPECT_TRUE(StoreFolder(dir.path()).open("s")->keys().empty());
  EXPECT_EQ(debug.lines().size(), 1u);
}

}  // namespace
