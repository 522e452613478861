/*
 * Checks how a login is turned into four text keys in a protected store and back, and how a holder
 * keeps the result in memory. The parameterised tests call parse and write directly on an open
 * store, one table for each direction. The holder tests then go through SavedLogin objects on a
 * shared temporary folder, where a second object on the same folder stands for a restart or for
 * another writer. The last tests alter the files on disk and expect the guest instead of an error.
 */
#include "app/resource/saved_login.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "app/resource/store_names.h"
#include "app/resource/user.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using app::AuthenticationData;
using app::AuthPtr;
using app::SavedLogin;
using app::StoreNames;
using app::User;
using rt::store::Value;
using rt::store::Values;

struct LoadCase {
  std::string label;
  Values contents;
  int userType;
  std::string id;
  std::string pass;
  bool guest;
};

void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.label; }

// The folder is built from the path of dir_, so dir_ has to be declared first; it is also
// destroyed last, after the folder that uses it.
class LoadRule : public ::testing::TestWithParam<LoadCase> {
 protected:
  store_test::TempFolder dir_;
  rt::store::StoreFolder folder_{dir_.path()};
};

TEST_P(LoadRule, TurnsStoreContentsIntoTheSavedLogin) {
  const auto& c = GetParam();
  auto store = folder_.openProtected(StoreNames::AUTH);
  ASSERT_TRUE(store.ok());
  for (const auto& [key, value] : c.contents) store->set(key, value);
  // Parses from the store that is still open, so the case tests the rule alone and not a round
  // trip through the disk. The argument is a pointer because null is accepted too and gives the
  // guest.
  const AuthPtr loaded = SavedLogin::parse(&*store);
  EXPECT_EQ(loaded->isGuest(), c.guest);
  EXPECT_EQ(loaded->userType(), c.userType);
  EXPECT_EQ(loaded->id(), c.id);
  EXPECT_EQ(loaded->pass(), c.pass);
}

// The passwords decide the role, not the ids. A non-empty "mpass" gives the member, otherwise a
// non-empty "ppass" gives the performer, even with no id; an id without its password gives the
// guest. A value of the wrong type spoils the whole record: with a number in "mpass" the result is
// the guest, although "ppass" alone would have made a performer.
INSTANTIATE_TEST_SUITE_P(
    Contents, LoadRule,
    ::testing::Values(
        LoadCase{"empty", {}, User::PEEPER, "", "", true},
        LoadCase{"member", {{"mid", Value("m1")}, {"mpass", Value("mp")}}, User::MEMBER, "m1", "mp", false},
        LoadCase{"performer",
                 {{"mid", Value("")}, {"mpass", Value("")}, {"pid", Value("p1")}, {"ppass", Value("pp")}},
                 User::PERFORMER, "p1", "pp", false},
        LoadCase{"both roles: member wins",
                 {{"mid", Value("m1")}, {"mpass", Value("mp")}, {"pid", Value("p1")}, {"ppass", Value("pp")}},
                 User::MEMBER, "m1", "mp", false},
        LoadCase{"member id without password", {{"mid", Value("m1")}, {"mpass", Value("")}}, User::PEEPER, "", "", true},
        LoadCase{"performer password without id", {{"ppass", Value("pp")}}, User::PERFORMER, "", "pp", false},
        LoadCase{"all four empty",
                 {{"mid", Value("")}, {"mpass", Value("")}, {"pid", Value("")}, {"ppass", Value("")}},
                 User::PEEPER, "", "", true},
        LoadCase{"malformed: password is a number", {{"mpass", Value(1234.0)}, {"ppass", Value("pp")}},
                 User::PEEPER, "", "", true},
        LoadCase{"malformed: id is a list", {{"mid", Value(rt::store::TextList{"m1"})}, {"mpass", Value("mp")}},
                 User::PEEPER, "", "", true},
        LoadCase{"unrelated keys ignored", {{"other", Value(true)}, {"ppass", Value("pp")}, {"pid", Value("p")}},
                 User::PERFORMER, "p", "pp", false}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in a test name, and names must be
      // unique, so two labels may not differ in punctuation alone. "both roles: member wins"
      // becomes "both_roles__member_wins". The cast is needed because isalnum is undefined for
      // negative char values.
      std::string name;
      for (char ch : info.param.label) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

TEST(LoadRule, NoContentsIsTheGuest) { EXPECT_TRUE(SavedLogin::parse(nullptr)->isGuest()); }

struct SaveCase {
  std::string label;
  AuthPtr record;
  std::string mid, mpass, pid, ppass;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.label; }

class SaveRule : public ::testing::TestWithParam<SaveCase> {};

TEST_P(SaveRule, WritesAllFourKeysEveryTime) {
  const auto& c = GetParam();
  store_test::TempFolder dir;
  rt::store::StoreFolder folder(dir.path());
  auto store = folder.openProtected(StoreNames::AUTH);
  // Leftovers of an earlier login of both roles must not survive.
  for (auto key : {"mid", "mpass", "pid", "ppass"}) store->setText(key, "old");
  SavedLogin::write(*c.record, *store);
  // The keys of the other role are written as empty strings, not removed, so all four stay present
  // after each save.
  EXPECT_EQ(store->keys(), (std::vector<std::string>{"mid", "mpass", "pid", "ppass"}));
  EXPECT_EQ(store->text("mid"), c.mid);
  EXPECT_EQ(store->text("mpass"), c.mpass);
  EXPECT_EQ(store->text("pid"), c.pid);
  EXPECT_EQ(store->text("ppass"), c.ppass);
}

// A hand-built peeper with id "x" and password "y" is saved as four empty strings, just like the
// guest, so its fields are lost and it would load as the guest.
INSTANTIATE_TEST_SUITE_P(
    Records, SaveRule,
    ::testing::Values(
        SaveCase{"member", std::make_shared<const AuthenticationData>(User::MEMBER, "m1", "mp"), "m1", "mp", "", ""},
        SaveCase{"performer", std::make_shared<const AuthenticationData>(User::PERFORMER, "p1", "pp"), "", "", "p1",
                 "pp"},
        SaveCase{"guest", AuthenticationData::GUEST(), "", "", "", ""},
        SaveCase{"hand-built peeper", std::make_shared<const AuthenticationData>(User::PEEPER, "x", "y"), "", "", "",
                 ""}),
    [](const auto& info) {
      std::string name;
      for (char ch : info.param.label) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return name;
    });

class SavedLoginHolder : public ::testing::Test {
 protected:
  AuthPtr member_ = std::make_shared<const AuthenticationData>(User::MEMBER, "m1", "hunter2");
  AuthPtr performer_ = std::make_shared<const AuthenticationData>(User::PERFORMER, "p1", "pw2");
  store_test::TempFolder dir_;
  rt::store::StoreFolder folder_{dir_.path()};
};

TEST_F(SavedLoginHolder, FreshStateIsTheGuest) {
  SavedLogin login(folder_);
  EXPECT_TRUE(login.loadAuthenticationData()->isGuest());
}

// The inner block ends the first holder, so the second one can get the login only from the store.
// The first check compares pointers, as the holder keeps the very record it was given; after the
// restart only the values can match.
TEST_F(SavedLoginHolder, SavedLoginIsHeldAndSurvivesARestart) {
  {
    SavedLogin login(folder_);
    login.saveAuthenticationData(member_);
    EXPECT_EQ(login.loadAuthenticationData(), member_) << "the saved record itself is held";
  }
  SavedLogin restarted(folder_);
  const auto loaded = restarted.loadAuthenticationData();
  EXPECT_EQ(*loaded, *member_);
  EXPECT_FALSE(loaded->isGuest());
}

TEST_F(SavedLoginHolder, LoadReadsTheStoreOnlyOnceUnlessForced) {
  SavedLogin login(folder_);
  EXPECT_TRUE(login.loadAuthenticationData()->isGuest());
  // A temporary holder writes the performer while the first one still holds the guest from its
  // earlier load. The plain load keeps answering from memory, and only the call with true reads
  // the store again.
  SavedLogin(folder_).saveAuthenticationData(performer_);  // written behind its back
  EXPECT_TRUE(login.loadAuthenticationData()->isGuest());
  EXPECT_EQ(*login.loadAuthenticationData(true), *performer_);
}

TEST_F(SavedLoginHolder, SaveWithoutRecordWritesTheHeldOneLoadingItFirst) {
  SavedLogin(folder_).saveAuthenticationData(member_);
  {
    // Another login lands in the store; a holder that never loaded takes it from the
    // store first, then writes that back.
    auto store = folder_.openProtected(StoreNames::AUTH);
    SavedLogin::write(*performer_, *store);
  }
  SavedLogin login(folder_);
  // This holder has nothing loaded yet, so it must read the store before writing. Saving an unset
  // record instead would wipe the performer's login.
  login.saveAuthenticationData();
  EXPECT_EQ(*login.loadAuthenticationData(), *performer_);
  login.saveAuthenticationData(member_);
  {
    // The block ends this store object before the holder saves again. The guest written here is
    // then overwritten, because by now the holder has a record and does not look at the store.
    auto store = folder_.openProtected(StoreNames::AUTH);
    SavedLogin::write(*AuthenticationData::GUEST(), *store);
  }
  login.saveAuthenticationData();  // the held member, not the store's guest
  EXPECT_EQ(*SavedLogin(folder_).loadAuthenticationData(), *member_);
}

TEST_F(SavedLoginHolder, PerformerAfterMemberClearsTheMemberKeysAndGuestClearsAll) {
  SavedLogin login(folder_);
  login.saveAuthenticationData(member_);
  login.saveAuthenticationData(performer_);
  {
    // Read directly from the store, since a loaded record shows one role only and would not reveal
    // member keys left behind.
    auto store = folder_.openProtected(StoreNames::AUTH);
    EXPECT_EQ(store->text("mid"), "");
    EXPECT_EQ(store->text("mpass"), "");
    EXPECT_EQ(store->text("pid"), "p1");
  }
  login.saveAuthenticationData(AuthenticationData::GUEST());
  EXPECT_TRUE(login.loadAuthenticationData()->isGuest());
  {
    auto store = folder_.openProtected(StoreNames::AUTH);
    for (auto key : {"mid", "mpass", "pid", "ppass"}) EXPECT_EQ(store->text(key), "") << key;
  }
  EXPECT_TRUE(SavedLogin(folder_).loadAuthenticationData()->isGuest());
}

TEST_F(SavedLoginHolder, PasswordIsNotReadableOnDiskAndATamperedStoreLoadsAsTheGuest) {
  SavedLogin(folder_).saveAuthenticationData(member_);
  const auto sealed = dir_.path() / "lumora.auth.pstore";
  std::string bytes;
  {
    std::ifstream in(sealed, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("hunter2"), std::string::npos);
  // Flips a single bit in the middle of the file and keeps its length, so the change has to be
  // noticed from the contents.
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x20);
  std::ofstream(sealed, std::ios::binary | std::ios::trunc) << bytes;
  // Captures the debug output of the failing load, which must not contain the password either.
  store_test::DebugCapture debug;
  EXPECT_TRUE(SavedLogin(folder_).loadAuthenticationData()->isGuest());
  EXPECT_EQ(debug.all().find("hunter2"), std::string::npos);
}

TEST_F(SavedLoginHolder, ForeignKeyLoadsAsTheGuest) {
  SavedLogin(folder_).saveAuthenticationData(member_);
  const auto other = rt::store::SealKey::random();
  // The new key has the right size but did not seal this store. The length is passed explicitly
  // because a random key may contain zero bytes, and the temporary stream closes at the end of the
  // statement, before the load below.
  std::ofstream(dir_.path() / "lumora.auth.key", std::ios::binary | std::ios::trunc)
      << std::string(reinterpret_cast<const char*>(other.data()), rt::store::SealKey::kSize);
  store_test::DebugCapture debug;
  EXPECT_TRUE(SavedLogin(folder_).loadAuthenticationData()->isGuest());
}

}  // namespace
