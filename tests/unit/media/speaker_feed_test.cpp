// The speaker's feed: silence fills what the device asks beyond the sound and is not counted
// as played; a backlog past kMaxUs comes down to kTargetUs, the sound passed over counted as
// played, so the device's position still maps to the sound it is playing.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "desktop/media/speaker_feed.h"

namespace {

using desk::media::SpeakerFeed;

constexpr int kRate = 16000;  // mono 16-bit: 16 frames a ms
constexpr std::int64_t framesIn(std::int64_t us) { return us * kRate / 1'000'000; }

void appendFrames(SpeakerFeed& feed, std::int64_t frames, std::int16_t value) {
  const std::vector<std::int16_t> samples(static_cast<std::size_t>(frames), value);
  feed.append(reinterpret_cast<const char*>(samples.data()), frames * 2);
}

std::vector<std::int16_t> readFrames(SpeakerFeed& feed, std::int64_t frames) {
  std::vector<std::int16_t> out(static_cast<std::size_t>(frames), -1);
  EXPECT_EQ(feed.read(reinterpret_cast<char*>(out.data()), frames * 2), frames * 2);
  return out;
}

TEST(SpeakerFeedTest, SilenceFillsTheGapsAndIsNotCountedAsPlayed) {
  SpeakerFeed feed(kRate, 2);
  EXPECT_EQ(readFrames(feed, 160), std::vector<std::int16_t>(160, 0));  // device 0-160: silence
  appendFrames(feed, 100, 7);
  const auto read = readFrames(feed, 160);  // device 160-320: 100 of sound, then silence
  EXPECT_EQ(read[0], 7);
  EXPECT_EQ(read[99], 7);
  EXPECT_EQ(read[100], 0);
  EXPECT_EQ(feed.soundFramesAt(100), 0);
  EXPECT_EQ(feed.soundFramesAt(210), 50);
  EXPECT_EQ(feed.soundFramesAt(300), 100);
}

TEST(SpeakerFeedTest, ABacklogComesDownToTheTargetAndThePassedOverSoundCountsAsPlayed) {
  SpeakerFeed feed(kRate, 2);
  appendFrames(feed, framesIn(SpeakerFeed::kMaxUs), 1);
  EXPECT_EQ(feed.waitingFrames(), framesIn(SpeakerFeed::kMaxUs));  // up to the limit, all is kept
  appendFrames(feed, 320, 2);  // 20 ms more: the oldest go
  EXPECT_EQ(feed.waitingFrames(), framesIn(SpeakerFeed::kTargetUs));
  const std::int64_t passed = framesIn(SpeakerFeed::kMaxUs) + 320 - framesIn(SpeakerFeed::kTargetUs);
  const auto read = readFrames(feed, framesIn(SpeakerFeed::kTargetUs));
  EXPECT_EQ(read.front(), 1);  // the newest of the old sound, then the new
  EXPECT_EQ(read.back(), 2);
  EXPECT_EQ(feed.soundFramesAt(0), passed);
  EXPECT_EQ(feed.soundFramesAt(10), passed + 10);
  EXPECT_EQ(feed.waitingFrames(), 0);
}

}  // namespace
