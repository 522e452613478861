// The silent-link rule on the virtual clock: pings at a steady pace while watching, the
// link lost once nothing has come for the bound, nothing before the start or after a stop.

#include "runtime/net/rtmp/link_liveness.h"

#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/virtual_loop.h"

namespace {
using rt::rtmp::LinkLiveness;

struct Watched {
  rt::VirtualLoop loop{1'000};
  std::vector<std::uint32_t> pings;
  int losses = 0;
  LinkLiveness liveness{loop, {.ping = [this](std::uint32_t t) { pings.push_back(t); }, .lost = [this] { ++losses; }}};
};

TEST(LinkLiveness, ALinkThatKeepsSendingLivesOnAndIsPingedAtItsPace) {
  Watched w;
  w.loop.advance(60'000);
  EXPECT_TRUE(w.pings.empty()) << "no ping before the start";
  w.liveness.start();
  const rt::TimeMs started = w.loop.now();
  for (int i = 0; i < 100; ++i) {  // ten minutes, a byte every six seconds
    w.loop.advance(6'000);
    w.liveness.heard();
  }
  EXPECT_EQ(w.losses, 0);
  ASSERT_EQ(w.pings.size(), 600'000u / LinkLiveness::kPingIntervalMs);
  EXPECT_EQ(w.pings[0], started + LinkLiveness::kPingIntervalMs) << "stamped with the clock";
  EXPECT_EQ(w.pings[1] - w.pings[0], LinkLiveness::kPingIntervalMs);
}

TEST(LinkLiveness, NothingForTheBoundLosesTheLinkOnceAndPingingStops) {
  Watched w;
  w.liveness.start();
  w.loop.advance(LinkLiveness::kSilenceLimitMs - 1);
  EXPECT_EQ(w.losses, 0);
  EXPECT_EQ(w.pings.size(), 3u);
  w.loop.advance(1);
  EXPECT_EQ(w.losses, 1);
  w.loop.advance(120'000);
  EXPECT_EQ(w.losses, 1);
  EXPECT_EQ(w.pings.size(), 3u);
}

TEST(LinkLiveness, TheBoundCountsFromTheLastByte) {
  Watched w;
  w.liveness.start();
  w.loop.advance(19'000);
  w.liveness.heard();  // just before the bound from the start
  // Lost at the first ping time at or past 20 s after that byte: 40 s from the start.
  w.loop.advance(20'999);
  EXPECT_EQ(w.losses, 0);
  w.loop.advance(1);
  EXPECT_EQ(w.losses, 1);
}

TEST(LinkLiveness, AStoppedWatchNeitherPingsNorLoses) {
  Watched w;
  w.liveness.start();
  w.loop.advance(LinkLiveness::kPingIntervalMs);
  w.liveness.stop();
  w.loop.advance(120'000);
  EXPECT_EQ(w.pings.size(), 1u);
  EXPECT_EQ(w.losses, 0);
  w.liveness.start();  // a new connection: a fresh bound
  w.loop.advance(LinkLiveness::kSilenceLimitMs - 1);
  EXPECT_EQ(w.losses, 0);
}

}  // namespace
