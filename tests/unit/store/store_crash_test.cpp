// A child process rewrites a store in a loop, alternating two contents, and is killed
// with SIGKILL at some moment of a write. Reopened, the store must hold one of the two
// contents exactly: never a torn file, never empty once a write has completed.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "runtime/store/store.h"
#include "tests/unit/store/store_test_support.h"

namespace {

using rt::store::StoreFolder;
using rt::store::Values;

constexpr int kRounds = 24;
constexpr int kMaxChildWrites = 100'000;  // the child ends by itself if nobody kills it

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

[[noreturn]] void runWriter(const StoreFolder& folder, bool isProtected, int tokenFd) {
  const Values a = contents('a', 200), b = contents('b', 230);
  auto store = openStore(folder, isProtected);
  if (!store) _exit(2);
  for (int i = 0; i < kMaxChildWrites; ++i) {
    store->clear();
    for (const auto& [key, value] : (i % 2 == 0 ? a : b)) store->set(key, value);
    if (!store->flush().ok()) _exit(3);
    const char token = 'w';
    if (::write(tokenFd, &token, 1) != 1) _exit(4);
  }
  _exit(0);
}

class StoreCrash : public ::testing::TestWithParam<bool> {};

TEST_P(StoreCrash, KilledWriterLeavesOldOrNewContents) {
  const bool isProtected = GetParam();
  store_test::TempFolder dir;
  StoreFolder folder(dir.path());
  const Values a = contents('a', 200), b = contents('b', 230);
  int sawA = 0, sawB = 0;
  for (int round = 0; round < kRounds; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      runWriter(folder, isProtected, pipeFds[1]);
    }
    ::close(pipeFds[1]);
    // Wait for two completed writes to learn how long one takes, then kill at a different
    // fraction of the following write in each round.
    using Clock = std::chrono::steady_clock;
    Clock::time_point written[2];
    for (auto& at : written) {
      char token;
      ASSERT_EQ(::read(pipeFds[0], &token, 1), 1) << "writer died early";
      at = Clock::now();
    }
    const auto killAt = written[1] + (written[1] - written[0]) * round / kRounds;
    while (Clock::now() < killAt) ::sched_yield();
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself with " << WEXITSTATUS(status);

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
  }
  RecordProperty("roundsEndingOnA", sawA);
  RecordProperty("roundsEndingOnB", sawB);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreCrash, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Protected" : "Plain"; });

}  // namespace
