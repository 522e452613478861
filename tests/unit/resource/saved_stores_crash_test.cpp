// The saved login (the protected "lumora.auth" through SavedLogin) and the phrase history
// (the member store's "template" list) are saved by a child in a loop that is killed with
// SIGKILL at moments drawn from a fixed seed, a few hundred times. Each store must open as
// the old or the new contents: never torn, never the guest once a login was saved.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

#include "app/resource/saved_login.h"
#include "app/resource/store_names.h"
#include "app/resource/user.h"
#include "tests/unit/store/killed_writer.h"
#include "tests/unit/store/store_test_support.h"

namespace {

constexpr int kRounds = 300;
constexpr unsigned kSeed = 20261225;

// Two saved logins of different roles and two phrase histories, long enough that a save
// takes a while.
app::AuthenticationData login(int i) {
  return i % 2 == 0 ? app::AuthenticationData(app::User::MEMBER, "taro", "taro-" + std::string(300, 'a'))
                    : app::AuthenticationData(app::User::PERFORMER, "hana", "hana-" + std::string(300, 'b'));
}
rt::store::TextList phrases(int i) {
  rt::store::TextList list;
  for (int n = 0; n < 40; ++n) list.push_back((i % 2 == 0 ? "こんにちは " : "またね ") + std::to_string(n));
  return list;
}

TEST(SavedStoresCrash, AKilledSaveLeavesTheOldOrTheNewLoginAndPhraseHistory) {
  store_test::TempFolder dir;
  const rt::store::StoreFolder folder(dir.path());
  const std::string member = app::StoreNames::member(16605);
  std::mt19937 random(kSeed);
  std::uniform_real_distribution<double> moment(0.0, 1.2);  // now and then between two saves
  int sawMember = 0, sawPerformer = 0;
  store_test::killWriterRepeatedly(
      kRounds,
      [&](int i) {
        app::SavedLogin saved(folder);
        saved.saveAuthenticationData(std::make_shared<app::AuthenticationData>(login(i)));
        // As the template panel keeps its history: open, write, flush, close.
        auto store = folder.open(member);
        if (!store) return false;
        store->setTextList(std::string(app::StoreNames::MEMBER_TEMPLATE), phrases(i));
        return store->flush().ok();
      },
      [&](int) { return moment(random); },
      [&](int round) {
        store_test::DebugCapture debug;
        app::SavedLogin saved(folder);
        const auto loaded = saved.loadAuthenticationData(true);
        ASSERT_TRUE(loaded);
        EXPECT_FALSE(loaded->isGuest()) << "round " << round << ": the saved login was lost";
        EXPECT_TRUE(*loaded == login(0) || *loaded == login(1)) << "round " << round << ": " << *loaded;
        sawMember += *loaded == login(0);
        sawPerformer += *loaded == login(1);
        auto store = folder.open(member);
        ASSERT_TRUE(store);
        const auto list = store->textList(app::StoreNames::MEMBER_TEMPLATE);
        ASSERT_TRUE(list) << "round " << round << ": no phrase history";
        EXPECT_TRUE(*list == phrases(0) || *list == phrases(1)) << "round " << round << ": a torn phrase history";
        EXPECT_TRUE(debug.lines().empty()) << "round " << round << ": " << debug.all();
      });
  // Kills landed on both sides of the alternation.
  EXPECT_GT(sawMember, 0);
  EXPECT_GT(sawPerformer, 0);
}

}  // namespace
