/*
 * Checks how SimplePromise ties handlers to string keys: then() stores one handler for a key,
 * replacing an earlier one, and exec() uses it up, so a second exec() of the key finds nothing.
 */
#include "app/utils/simple_promise.h"

#include <gtest/gtest.h>

namespace {

TEST(SimplePromise, ExecRunsTheStoredHandlerOnce) {
  app::SimplePromise promise;
  int runs = 0;
  promise.then("confirmed", [&] { ++runs; });
  promise.exec("confirmed");
  promise.exec("confirmed");
  EXPECT_EQ(runs, 1);
}

TEST(SimplePromise, ExecOfAKeyWithoutHandlerDoesNothing) {
  app::SimplePromise promise;
  int runs = 0;
  promise.then("confirmed", [&] { ++runs; });
  promise.exec("cancel");
  EXPECT_EQ(runs, 0);
  promise.exec("confirmed");
  EXPECT_EQ(runs, 1);
}

TEST(SimplePromise, ThenReplacesTheEarlierHandler) {
  app::SimplePromise promise;
  std::string ran;
  promise.then("confirmed", [&] { ran += "first"; });
  promise.then("confirmed", [&] { ran += "second"; });
  promise.exec("confirmed");
  EXPECT_EQ(ran, "second");
}

TEST(SimplePromise, AHandlerMayStoreTheNextOneForItsKey) {
  app::SimplePromise promise;
  int runs = 0;
  promise.then("confirmed", [&] {
    ++runs;
    // Survives only if exec() takes the running handler out before calling it; removal afterwards
    // would drop this new one. The first exec() gives 1, the second 1 + 10 = 11.
    promise.then("confirmed", [&] { runs += 10; });
  });
  promise.exec("confirmed");
  promise.exec("confirmed");
  EXPECT_EQ(runs, 11);
}

}  // namespace
