// Pictures against the clock on the virtual loop: the jitter buffer shows each picture when
// the sound heard (or, without sound, the stream clock) reaches its time, in presentation
// order; the sound's timeline maps the speaker's position back to stream time without drift.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "desktop/media/picture_scheduler.h"
#include "desktop/media/sound_timeline.h"
#include "runtime/core/virtual_loop.h"

namespace {

using desk::media::PictureScheduler;
using desk::media::SoundTimeline;

class PictureSchedule : public ::testing::Test {
 protected:
  void add(std::int64_t timeMs) { scheduler_.add(timeMs, std::make_shared<rt::display::Image>()); }
  std::vector<std::int64_t> shownTimes() const {
    std::vector<std::int64_t> times;
    for (const auto& s : shown_) times.push_back(s.timeMs);
    return times;
  }

  rt::VirtualLoop loop_{5000};
  std::optional<std::int64_t> heard_;  // the sound's stream time now, when there is sound
  std::vector<PictureScheduler::Shown> shown_;
  std::vector<rt::TimeMs> shownAt_;  // the loop's time of each
  PictureScheduler scheduler_{loop_, [this] { return heard_; }, [this](const PictureScheduler::Shown& s) {
                                shown_.push_back(s);
                                shownAt_.push_back(loop_.now());
                              }};
};

TEST_F(PictureSchedule, WithoutSoundTheStreamClockStartsBehindTheFirstPictureAndKeepsItsPace) {
  add(0);
  add(40);
  add(80);
  loop_.advance(PictureScheduler::kJitterMs - 1);
  EXPECT_TRUE(shown_.empty());
  loop_.advance(1);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{0}));
  loop_.advance(40);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{0, 40}));
  loop_.advance(40);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{0, 40, 80}));
  for (const auto& s : shown_) {
    EXPECT_EQ(s.offsetMs, 0);
    EXPECT_FALSE(s.onSound);
  }
}

TEST_F(PictureSchedule, WithoutSoundTheStreamClockHoldsBackOnlyAsFarAsLatenessNeeds) {
  // Pictures 40 ms apart, picture t decoded at start + t + its lateness; how long each waited.
  const rt::TimeMs start = loop_.now();
  const auto play = [&](std::int64_t from, std::int64_t to, std::int64_t lateMs) {
    for (std::int64_t t = from; t < to; t += 40) {
      loop_.advance(start + t + lateMs - loop_.now());
      add(t);
    }
  };
  const auto waitOf = [&](std::size_t i) { return shownAt_[i] - (start + shown_[i].timeMs); };
  play(0, 16'000, 0);  // punctual pictures for 16 s
  loop_.advance(PictureScheduler::kMinJitterMs);
  ASSERT_EQ(shown_.size(), 400u);
  EXPECT_EQ(scheduler_.dropped(), 0u);
  EXPECT_EQ(waitOf(0), PictureScheduler::kJitterMs);
  for (std::size_t i = 1; i < shown_.size(); ++i) {
    ASSERT_EQ(shown_[i].timeMs, shown_[i - 1].timeMs + 40);
    EXPECT_LE(waitOf(i), waitOf(i - 1)) << "picture " << i;  // it only comes down
  }
  EXPECT_EQ(waitOf(399), PictureScheduler::kMinJitterMs);
  // One picture 30 ms late is shown as it comes, and those after it wait that much longer.
  play(16'000, 16'040, 30);
  play(16'040, 16'400, 0);
  loop_.advance(200);
  ASSERT_EQ(shown_.size(), 410u);
  EXPECT_EQ(waitOf(400), 30);
  EXPECT_EQ(shownAt_[400], start + 16'030);
  for (std::size_t i = 401; i < 410; ++i) EXPECT_EQ(waitOf(i), 30) << "picture " << i;
  EXPECT_EQ(scheduler_.dropped(), 0u);
}

TEST_F(PictureSchedule, WithoutSoundAStartFromAnOldPictureComesDownToo) {
  // A server's cached key frame half a second old, its followers in a burst, then live.
  const rt::TimeMs start = loop_.now();
  for (std::int64_t t = 0; t <= 500; t += 40) add(t);
  for (std::int64_t t = 520; t < 70'000; t += 40) {
    loop_.advance(start + t - 500 - loop_.now());
    add(t);
  }
  loop_.advance(PictureScheduler::kMinJitterMs);
  EXPECT_EQ(shownAt_.back() - (start + shown_.back().timeMs - 500), PictureScheduler::kMinJitterMs);
}

TEST_F(PictureSchedule, PicturesDecodedOutOfOrderAreShownInPresentationOrder) {
  for (std::int64_t t : {0, 120, 40, 80, 240, 160, 200}) add(t);
  loop_.advance(1000);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{0, 40, 80, 120, 160, 200, 240}));
  EXPECT_EQ(scheduler_.dropped(), 0u);
}

TEST_F(PictureSchedule, PicturesFollowTheSoundHeardNotTheLoop) {
  heard_ = 1000;
  add(1000);
  add(1040);
  add(1080);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000}));
  // The speaker plays slower than the loop runs: the pictures wait for the sound.
  loop_.advance(100);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000}));
  heard_ = 1045;
  loop_.advance(PictureScheduler::kSoundRecheckMs);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000, 1040}));
  EXPECT_TRUE(shown_.back().onSound);
  EXPECT_EQ(shown_.back().offsetMs, -5);
  // The speaker runs dry: the clock runs on from the last sound heard.
  heard_.reset();
  loop_.advance(34);
  EXPECT_EQ(shownTimes().size(), 2u);
  loop_.advance(1);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000, 1040, 1080}));
  EXPECT_FALSE(shown_.back().onSound);
}

TEST_F(PictureSchedule, LatePicturesGiveWayToTheNewestDueOne) {
  heard_ = 1000;
  add(1000);
  add(1040);
  add(1080);
  heard_ = 1100;  // the sound went on past two pictures at once
  loop_.advance(PictureScheduler::kSoundRecheckMs);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000, 1080}));
  EXPECT_EQ(scheduler_.dropped(), 1u);
  add(1060);  // decoded after its turn
  loop_.advance(100);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{1000, 1080}));
  EXPECT_EQ(scheduler_.dropped(), 2u);
}

TEST_F(PictureSchedule, TimesThatStartAgainRestartTheClock) {
  add(60'000);
  loop_.advance(200);
  ASSERT_EQ(shownTimes(), (std::vector<std::int64_t>{60'000}));
  // The publisher came back with its times from 0.
  add(0);
  add(40);
  loop_.advance(PictureScheduler::kJitterMs + 40);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{60'000, 0, 40}));
}

TEST_F(PictureSchedule, AStreamClockThatFallsBehindIsSetAgain) {
  add(0);
  loop_.advance(200);
  // A burst far ahead of the clock (a publisher whose clock runs fast, or one that sent
  // seconds at once): the clock starts again just behind it instead of lagging ever more.
  add(5000);
  loop_.advance(PictureScheduler::kJitterMs);
  EXPECT_EQ(shownTimes(), (std::vector<std::int64_t>{0, 5000}));
}

TEST(SoundTimelineTest, ThePlayedPositionMapsToTheStreamTimeOfItsBlock) {
  SoundTimeline timeline;
  timeline.start(48000);
  EXPECT_FALSE(timeline.timeAt(0));
  timeline.written(1000, 1024);  // 21.33 ms
  timeline.written(1030, 1024);  // a gap of 8.67 ms in the stream: the sound itself has none
  EXPECT_EQ(timeline.timeAt(0), 1000);
  EXPECT_EQ(timeline.timeAt(10'000), 1010);
  EXPECT_EQ(timeline.timeAt(21'334), 1030);
  EXPECT_FALSE(timeline.timeAt(42'667));  // all played: the speaker ran dry
}

TEST(SoundTimelineTest, AnHourOfSmallBlocksDoesNotDrift) {
  SoundTimeline timeline;
  timeline.start(44100);
  const std::int64_t blocks = 3600LL * 44100 / 1152;  // MP3 frames for an hour
  for (std::int64_t i = 0; i < blocks; ++i) {
    timeline.written(i * 1152 * 1000 / 44100, 1152);
    if (i % 1000 == 0) (void)timeline.timeAt(i * 1152 * 1'000'000 / 44100);  // keeps the list short
  }
  const std::int64_t lastStart = (blocks - 1) * 1152;
  EXPECT_EQ(timeline.timeAt(lastStart * 1'000'000 / 44100 + 1), (blocks - 1) * 1152 * 1000 / 44100);
}

}  // namespace
