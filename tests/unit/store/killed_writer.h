#pragma once
// A child process writes in a loop and tells the parent after each completed write; the
// parent kills it with SIGKILL at a moment of a later write and checks what it left, round
// after round. Bounded (the rounds, and the child ends by itself after kMaxChildWrites)
// and without time limits: the moment is a fraction of the write time measured in that
// round, so a slow machine only moves where the kills land.

#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>

namespace store_test {

inline constexpr int kMaxChildWrites = 100'000;

// `writeOnce(i)` runs in the child for its i-th write and answers whether it succeeded.
// `fraction(round)` says when to kill: 0 as the write after the second completed one
// starts, 1 one write's time later (above 1 lands between writes). `check(round)` runs in
// the parent once the child is dead.
inline void killWriterRepeatedly(int rounds, const std::function<bool(int)>& writeOnce,
                                 const std::function<double(int)>& fraction, const std::function<void(int)>& check) {
  for (int round = 0; round < rounds; ++round) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(pipeFds[0]);
      for (int i = 0; i < kMaxChildWrites; ++i) {
        if (!writeOnce(i)) _exit(3);
        const char token = 'w';
        if (::write(pipeFds[1], &token, 1) != 1) _exit(4);
      }
      _exit(0);
    }
    ::close(pipeFds[1]);
    using Clock = std::chrono::steady_clock;
    Clock::time_point written[2];
    for (auto& at : written) {
      char token;
      ASSERT_EQ(::read(pipeFds[0], &token, 1), 1) << "writer died early";
      at = Clock::now();
    }
    const auto killAt =
        written[1] + std::chrono::duration_cast<Clock::duration>((written[1] - written[0]) * fraction(round));
    while (Clock::now() < killAt) ::sched_yield();
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer exited by itself with " << WEXITSTATUS(status);
    check(round);
  }
}

}  // namespace store_test
