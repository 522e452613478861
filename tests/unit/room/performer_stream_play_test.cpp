// Her stream in the member's stay, played again on the virtual clock when the fake room
// refuses or ends the play: the back-off, what ends a row of losses, what is no loss, and
// the stay's end stopping it.

#include <algorithm>

#include "app/room/performer_stream_play.h"
#include "runtime/core/debug_output.h"
#include "runtime/media/avc_tag.h"
#include "tests/unit/room/room_fixture.h"

namespace room_test {
namespace {

using app::PerformerStreamPlay;
namespace st = rt::rtmp::status;

class HerStreamTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    previousSink_ = rt::setDebugSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override {
    rt::setDebugSink(previousSink_);
    RoomTest::TearDown();
  }

  // The room says this of his play.
  void serverSays(const char* code, const char* level = "status") {
    auto m = member();
    ASSERT_TRUE(m);
    m->sendStreamStatus(fakeRoom_.playStream, code, level, "");
    loop_.runPending();
  }
  void picture() {
    auto m = member();
    ASSERT_TRUE(m);
    const std::string slice("\x65\x88\x84\x00", 4);
    m->sendStreamMessage(fakeRoom_.playStream, rt::rtmp::MessageType::Video, 40,
                         rt::media::buildAvcNaluTag(true, 0, {slice}));
    loop_.runPending();
  }
  // The next play goes out `ms` from now, not a moment earlier.
  void expectPlayAfter(rt::TimeMs ms) {
    const int before = fakeRoom_.plays;
    loop_.advance(ms - 1);
    EXPECT_EQ(fakeRoom_.plays, before) << "too early, " << ms << " ms expected";
    loop_.advance(1);
    EXPECT_EQ(fakeRoom_.plays, before + 1) << "not after " << ms << " ms";
  }
  long announced() const {
    return std::count_if(lines_.begin(), lines_.end(),
                         [](const std::string& l) { return l.find("her stream: play again in ") != std::string::npos; });
  }

  std::vector<std::string> lines_;
  rt::DebugSink previousSink_;
};

TEST_F(HerStreamTest, ARefusedPlayGoesOutAgainAfterTwoFourEightThenEveryTenSeconds) {
  fakeRoom_.refusedPlays = 5;
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  EXPECT_EQ(fakeRoom_.plays, 1);
  for (rt::TimeMs delay : {2000, 4000, 8000, 10000, 10000}) ASSERT_NO_FATAL_FAILURE(expectPlayAfter(delay));
  // The sixth play is taken: nothing more is asked, and each refusal (two error statuses
  // each) brought one play and one line.
  loop_.advance(60'000);
  EXPECT_EQ(fakeRoom_.plays, 6);
  EXPECT_EQ(announced(), 5);
  EXPECT_TRUE(std::any_of(lines_.begin(), lines_.end(), [](const std::string& l) {
    return l.find("her stream: play again in 2 s after NetStream.Play.Failed") != std::string::npos;
  }));
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom);
  ASSERT_FALSE(view_.videos.empty());
  EXPECT_EQ(view_.videos.back().get(), room_->player());
}

TEST_F(HerStreamTest, HerPicturesEndTheRowOfLossesAStartedPlayAloneDoesNot) {
  fakeRoom_.refusedPlays = 1;
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  ASSERT_NO_FATAL_FAILURE(expectPlayAfter(2000));
  // Taken, but stopped before any picture: the row goes on.
  ASSERT_NO_FATAL_FAILURE(serverSays(st::kPlayStop));
  ASSERT_NO_FATAL_FAILURE(expectPlayAfter(4000));
  // Her pictures come (and reach the player): the next loss waits 2 s again.
  const int tags = playedTags_;
  ASSERT_NO_FATAL_FAILURE(picture());
  EXPECT_EQ(playedTags_, tags + 1);
  ASSERT_NO_FATAL_FAILURE(serverSays(st::kPlayStop));
  ASSERT_NO_FATAL_FAILURE(expectPlayAfter(2000));
}

TEST_F(HerStreamTest, HerStreamUnpublishedAndPublishedAgainAsksNothing) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  // The server keeps his play for her next publish.
  ASSERT_NO_FATAL_FAILURE(serverSays(st::kPlayUnpublishNotify));
  loop_.advance(30'000);
  ASSERT_NO_FATAL_FAILURE(serverSays(st::kPlayPublishNotify));
  loop_.advance(30'000);
  EXPECT_EQ(fakeRoom_.plays, 1);
  EXPECT_EQ(announced(), 0);
}

TEST_F(HerStreamTest, TheStaysEndStopsThePlays) {
  fakeRoom_.refusedPlays = 100;
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  ASSERT_EQ(announced(), 1);
  room_->stopView();
  loop_.advance(PerformerStreamPlay::STEADY_BACK_OFF_MS * 6);
  EXPECT_EQ(fakeRoom_.plays, 1);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
}

}  // namespace
}  // namespace room_test
