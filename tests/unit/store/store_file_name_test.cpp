/*
 * Checks how a store name turns into a file name: bytes that could act as parts of a path are
 * percent-escaped, and empty or overlong names are refused. A table tests the escaping alone, then
 * a set of hostile names goes through a real StoreFolder to show that each ends as its own plain
 * file inside the folder.
 */
#include "runtime/store/store_file_name.h"

#include <gtest/gtest.h>

#include <string>

#include "runtime/store/store.h"
#include "tests/unit/store/store_test_support.h"

namespace {

struct NameCase {
  std::string name;
  std::string escaped;
};

// GoogleTest finds this by argument lookup when it prints a parameter. The escaped form is
// readable even where the name holds a zero byte.
void PrintTo(const NameCase& c, std::ostream* out) { *out << c.escaped; }

class StoreFileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(StoreFileName, EscapesEverythingThatCouldLeaveTheFolder) {
  auto escaped = rt::store::escapeStoreName(GetParam().name);
  ASSERT_TRUE(escaped.ok()) << escaped.error().describe();
  EXPECT_EQ(*escaped, GetParam().escaped);
}

// A dot is escaped at the start of the name but kept elsewhere, so ".." gives "%2E." and the
// second ".." of "../../etc/passwd" stays. "%" is escaped too: "a/b" gives "a%2Fb", while the name
// "a%2Fb" gives "a%252Fb", so the two cannot meet. The explicit length 3 keeps the zero byte in
// "a\0b".
INSTANTIATE_TEST_SUITE_P(
    Names, StoreFileName,
    ::testing::Values(NameCase{"pelm.member.16605", "pelm.member.16605"},
                      NameCase{"app_zoravel.performerURL.16605", "app_zoravel.performerURL.16605"},
                      NameCase{"filter_items", "filter_items"}, NameCase{"..", "%2E."}, NameCase{".", "%2E"},
                      NameCase{"../../etc/passwd", "%2E.%2F..%2Fetc%2Fpasswd"},
                      NameCase{"a/b", "a%2Fb"}, NameCase{"a%2Fb", "a%252Fb"},
                      NameCase{std::string("a\0b", 3), "a%00b"}, NameCase{"a b\\c", "a%20b%5Cc"},
                      NameCase{"\xE6\x97\xA5", "%E6%97%A5"}));

// The bound is inclusive. In the last case, a bound of 200 would give 200 / 3 + 1 = 67 slashes,
// which escape to 201 bytes: a short name that is still refused.
TEST(StoreFileName, RefusesEmptyAndOverlongNames) {
  EXPECT_FALSE(rt::store::escapeStoreName("").ok());
  EXPECT_TRUE(rt::store::escapeStoreName(std::string(rt::store::kMaxEscapedNameBytes, 'a')).ok());
  EXPECT_FALSE(rt::store::escapeStoreName(std::string(rt::store::kMaxEscapedNameBytes + 1, 'a')).ok());
  // Escaping triples a byte; the bound applies to the escaped form.
  EXPECT_FALSE(rt::store::escapeStoreName(std::string(rt::store::kMaxEscapedNameBytes / 3 + 1, '/')).ok());
}

TEST(StoreFileName, HostileNamesStayInsideTheFolderAndNeverShareAFile) {
  store_test::TempFolder parent;
  // One level below the temporary folder, so that a name climbing out with "../" would leave a
  // visible entry in the parent.
  const auto dataDir = parent.path() / "data";
  rt::store::StoreFolder folder(dataDir);
  const std::vector<std::string> names = {"../outside", "a/b", "a%2Fb", "..", "/abs", "x.store"};
  for (const auto& name : names) {
    auto store = folder.open(name);
    ASSERT_TRUE(store.ok()) << name;
    ASSERT_TRUE(store->setText("name", name));
    ASSERT_TRUE(store->close().ok()) << name;
  }
  // Nothing was written beside the data folder, and no subfolder was made in it.
  EXPECT_EQ(parent.fileNames(), std::vector<std::string>{"data"});
  for (const auto& entry : std::filesystem::directory_iterator(dataDir))
    EXPECT_TRUE(entry.is_regular_file()) << entry.path();
  // As many files as names means no two names were mapped to one file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dataDir), {}), static_cast<long>(names.size()));
  for (const auto& name : names) EXPECT_EQ(folder.open(name)->text("name"), name);
}

}  // namespace
