// A child process rewrites a store in a loop, alternating two contents, and is killed
// with SIGKILL at some moment of a write. Reopened, the store must hold one of the two
// contents exactly: never a torn file, never empty once a write has completed.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/store/store.h"
#include "tests/unit/store/killed_writer.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using rt::store::StoreFolder;
using rt::store::Values;

constexpr int kRounds = 24;

// Large enough that a write takes a while, so kills land inside writes too.
Values contents(char fill, int keys) {
  Values values;
  for (int i = 0; i < keys; ++i)
    values.emplace("key" + std::to_string(i), std::string(1, fill) + std::to_string(i) + std::string(400, fill));
  values.emplace("list", rt::store::TextList(50, std::string(20, fill)));
  return values;
}

rt::Result<rt::store::Store> openStore(const StoreFolder& folder, bool isProtected) {
  return isProtected ? folder.openProtected("lumora.auth") : folder.open("pelm.member.16605");
}

class StoreCrash : public ::testing::TestWithParam<bool> {};

TEST_P(StoreCrash, KilledWriterLeavesOldOrNewContents) {
  const bool isProtected = GetParam();
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  const Values a = contents('a', 200), b = contents('b', 230);
  int sawA = 0, sawB = 0;
  std::optional<rt::store::Store> writing;  // the child's, opened once
  store_test::killWriterRepeatedly(
      kRounds,
      [&](int i) {
        if (!writing) {
          auto store = openStore(folder, isProtected);
          if (!store) return false;
          writing.emplace(std::move(*store));
        }
        writing->clear();
        for (const auto& [key, value] : (i % 2 == 0 ? a : b)) writing->set(key, value);
        return writing->flush().ok();
      },
      // A different fraction of the write in each round.
      [](int round) { return static_cast<double>(round) / kRounds; },
      [&](int round) {
        store_test::DebugCapture debug;
        auto store = openStore(folder, isProtected);
        ASSERT_TRUE(store.ok());
        EXPECT_TRUE(debug.lines().empty()) << "round " << round << ": " << debug.all();
        Values loaded;
        for (const auto& key : store->keys()) loaded.emplace(key, *store->get(key));
        const bool isA = loaded == a, isB = loaded == b;
        EXPECT_TRUE(isA || isB) << "round " << round << ": " << loaded.size() << " keys, neither old nor new";
        sawA += isA;
        sawB += isB;
      });
  RecordProperty("roundsEndingOnA", sawA);
  RecordProperty("roundsEndingOnB", sawB);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreCrash, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Protected" : "Plain"; });

}  // namespace
