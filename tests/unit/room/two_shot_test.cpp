// The two-shot on the fake room: who may ask, the 10 s wait, the answers other clients
// send, the established and ended states with the member's own stream, and the peeping
// member joining the party.

#include "app/resource/message_resources.h"
#include "app/resource/store_names.h"
#include "app/room/member_is_peep.h"
#include "tests/unit/room/room_fixture.h"

namespace room_test {
namespace {

using app::MessageResources;
using app::TwoShotState;

// Each test starts with the member already inside the room. The fatal-failure check in SetUp stops
// a test whose entry failed, so the later expectations are not run against a room that was never
// joined.
class TwoShotTest : public RoomTest {
 protected:
  void SetUp() override {
    RoomTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(enterRoom());
  }
  void becomeMainMember() { roomSends("getMainMemberCode", rt::rtmp::args(kMember)); }
  // Asking only queues work on the loop, so the pending work is run here and the fake room has the
  // message before a test looks for it. The flag says whether the request comes from the guide
  // page, which later decides the established state and the microphone level.
  void ask(bool fromGuide = false) {
    room_->askTwoShot(fromGuide);
    loop_.runPending();
  }
  // This is the server's word that the two-shot is on. The last argument is the new point balance,
  // so points() reads 1150 afterwards.
  void establish() { serverCalls("establish2shot", rt::rtmp::args("", false, 101, 12, 0, 1150)); }
  // Looks the stream up on the server's side, under the member's code as text. The result may be
  // null, so tests check it before reading published().
  rt::rtmp::LiveStream* ownStream() { return server_.liveStream("pelm", std::to_string(kMember)); }
};

TEST_F(TwoShotTest, OnlyTheMainMemberMayAsk) {
  // The main member is now 2002, so the request is turned down on the client: nothing is sent and
  // only a log line appears.
  roomSends("getMainMemberCode", rt::rtmp::args(2002));
  ask();
  EXPECT_TRUE(fakeRoom_.messagesNamed("send2shotStatus").empty());
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_2SHOT_NOT_MAIN_MEMBER);
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Party);
  // Becoming the main member after another one opens no guide page.
  becomeMainMember();
  // Counts over the whole history, because a guide page that opened and closed again would not
  // show in back().
  EXPECT_EQ(std::count(view_.twoShot.begin(), view_.twoShot.end(), TwoShotState::Guide), 0);
  ask();
  EXPECT_EQ(fakeRoom_.messagesNamed("send2shotStatus"), std::vector<Arguments>{rt::rtmp::args(true, kMember)});
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Waiting);
}

TEST_F(TwoShotTest, TheFirstMainMemberCodeOfHisOwnOpensTheGuide) {
  serverCalls("reloadMainMemberCode", rt::rtmp::args(kMember));
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Guide);
}

TEST_F(TwoShotTest, NoAnswerWithinTenSecondsCancelsOnceAndOffersARetry) {
  becomeMainMember();
  ask();
  // The wait is checked on both sides of its limit: nothing at 9,999 ms, the cancel at 10,000 ms.
  loop_.advance(9'999);
  EXPECT_TRUE(fakeRoom_.callsNamed("cancel2shot").empty());
  loop_.advance(1);
  EXPECT_EQ(fakeRoom_.callsNamed("cancel2shot").size(), 1u);
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Retry);
  // Another minute passes to show that the timer fires once and does not repeat.
  loop_.advance(60'000);
  EXPECT_EQ(fakeRoom_.callsNamed("cancel2shot").size(), 1u);
  // A late answer after the cancel starts nothing.
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  EXPECT_TRUE(fakeRoom_.callsNamed("ask2shot").empty());
}

TEST_F(TwoShotTest, OnlyAnAnswerToHisPendingRequestAsksTheServer) {
  becomeMainMember();
  // Raised by another client while he asked for nothing.
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  EXPECT_TRUE(fakeRoom_.callsNamed("ask2shot").empty());
  ask();
  // An answer naming another member is passed over and leaves the request pending, which is why
  // the next one still counts.
  roomSends("ask2shotResponse", rt::rtmp::args(true, 2002));
  EXPECT_TRUE(fakeRoom_.callsNamed("ask2shot").empty());
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  // The first matching answer uses the request up, so this duplicate must not lead to a second
  // ask2shot.
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  EXPECT_EQ(fakeRoom_.callsNamed("ask2shot"), std::vector<Arguments>{rt::rtmp::args(true)});
}

TEST_F(TwoShotTest, ARefusalStopsTheWaitAndOtherMessagesDoNot) {
  becomeMainMember();
  ask();
  serverCalls("message", rt::rtmp::args("お知らせ"));
  EXPECT_EQ(view_.log.back().text, "お知らせ");
  EXPECT_TRUE(twoShotWait_.running());
  // Refusals come through the same call as ordinary notices. Only this code ends the wait; the
  // text above was just logged while the timer kept running.
  serverCalls("message", rt::rtmp::args("MSG_2SHOT_REFUSED"));
  EXPECT_FALSE(twoShotWait_.running());
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Party);
  // Twice the length of the wait, so a timer that was still armed would have sent its cancel by
  // now.
  loop_.advance(20'000);
  EXPECT_TRUE(fakeRoom_.callsNamed("cancel2shot").empty());
}

TEST_F(TwoShotTest, EstablishedPublishesHisOwnStreamUntilItEnds) {
  becomeMainMember();
  // Asked from the guide page, which leads to EstablishedFromGuide and the raised microphone level
  // below.
  ask(true);
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  room_->setMicOn(true);
  establish();
  EXPECT_FALSE(twoShotWait_.running());
  EXPECT_TRUE(room_->twoShot().shotEstablished());
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::EstablishedFromGuide);
  EXPECT_EQ(room_->points(), 1150);
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_2SHOT_ESTABLISHED);
  // From the guide page with the level at 0: raised to 50 and stored.
  EXPECT_EQ(room_->twoShot().micVolume(), 50);
  auto store = stores_.open(app::StoreNames::member(16605));
  // The store is dereferenced on the next line, so the test has to stop here if it did not open.
  ASSERT_TRUE(store);
  EXPECT_EQ(store->number(app::StoreNames::MEMBER_MIC_VOLUME), 50);
  // The stream reaches the server only through the loop, so it is run before the server's side is
  // examined.
  loop_.runPending();
  ASSERT_NE(ownStream(), nullptr);
  EXPECT_TRUE(ownStream()->published());
  EXPECT_EQ(fakeRoom_.messagesNamed("startInteractive2shot"), std::vector<Arguments>{rt::rtmp::args("2001")});

  // Method names travel as strings, so this spelling has to match the name the room handles.
  serverCalls("destory2shot", rt::rtmp::args(0));
  EXPECT_FALSE(room_->twoShot().shotEstablished());
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Party);
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_2SHOT_DESTROYED);
  loop_.runPending();
  // The server may have dropped the stream or may still hold it unpublished; either one counts as
  // ended.
  EXPECT_TRUE(ownStream() == nullptr || !ownStream()->published());
}

TEST_F(TwoShotTest, EveryEndInATwoShotReleasesHisStream) {
  becomeMainMember();
  ask();
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  room_->setMicOn(true);
  room_->setCameraOn(true);
  establish();
  EXPECT_EQ(view_.twoShot.back(), TwoShotState::Established);
  // Without the guide page the level stays at 0, even though the microphone was switched on before
  // the start.
  EXPECT_EQ(room_->twoShot().micVolume(), 0);
  loop_.runPending();
  ASSERT_NE(ownStream(), nullptr);
  ASSERT_TRUE(ownStream()->published());
  // The two-shot ends here through getout instead of destory2shot, and the stream must be released
  // on this path too. Both ends are checked: the room's own pointer and the server's stream.
  serverCalls("getout", rt::rtmp::args("", "", 1));
  loop_.runPending();
  EXPECT_EQ(room_->twoShot().ownStream(), nullptr);
  EXPECT_TRUE(ownStream() == nullptr || !ownStream()->published());
  EXPECT_FALSE(twoShotWait_.running());
}

TEST_F(TwoShotTest, HisMicrophoneGoesOutAndHisCameraCapturesUprightForTheScreen) {
  becomeMainMember();
  ask();
  roomSends("ask2shotResponse", rt::rtmp::args(true, kMember));
  establish();
  loop_.runPending();
  // The microphone goes out for the whole two-shot; its switch only tells her side.
  EXPECT_EQ(fakeRoom_.messagesNamed("startInteractive2shot"), std::vector<Arguments>{rt::rtmp::args("2001")});
  EXPECT_TRUE(fakeRoom_.messagesNamed("playMemberMic").empty());
  room_->setMicOn(true);
  // Repeating the current setting sends nothing, so three calls give two messages, true and then
  // false.
  room_->setMicOn(true);
  room_->setMicOn(false);
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.messagesNamed("playMemberMic"), (std::vector<Arguments>{rt::rtmp::args(true), rt::rtmp::args(false)}));
  EXPECT_TRUE(view_.ownCamera.empty());

  // Turned before the camera is on, and the capture still starts in landscape at 320 by 240.
  room_->turnOwnCamera(false);
  room_->setCameraOn(true);
  loop_.runPending();
  // Held by reference, so the checks after the turn read the new mode and not a copy of the old
  // one.
  const auto& camera = devices_.camera;
  EXPECT_EQ(camera.mode().width, 320);
  EXPECT_EQ(camera.mode().height, 240);
  EXPECT_EQ(camera.mode().fps, 8);
  EXPECT_FALSE(camera.mode().favorArea);
  EXPECT_EQ(camera.quality().bandwidth, 0);
  EXPECT_EQ(camera.quality().quality, 65);
  EXPECT_EQ(view_.ownCamera.size(), 1u);
  // Landscape, portrait again, and a second portrait that changes nothing.
  room_->turnOwnCamera(true);
  room_->turnOwnCamera(true);
  loop_.runPending();
  EXPECT_EQ(camera.mode().width, 240);
  EXPECT_EQ(camera.mode().height, 320);
  // Turning to landscape sent 1 and turning back sent 0; the repeated portrait added no third
  // message.
  EXPECT_EQ(fakeRoom_.messagesNamed("changeRotate"), (std::vector<Arguments>{rt::rtmp::args(1), rt::rtmp::args(0)}));

  room_->setCameraOn(false);
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.messagesNamed("playMemberMov").back(), rt::rtmp::args(false));
  // Two turns and the switch-off together add just one entry to the view.
  EXPECT_EQ(view_.ownCamera.size(), 2u);
}

TEST_F(TwoShotTest, EndRequestsAndTheirRefusal) {
  // With no two-shot on, a request to end it sends nothing.
  room_->endTwoShot();
  loop_.runPending();
  EXPECT_TRUE(fakeRoom_.messagesNamed("send2shotDestory").empty());
  roomSends("reject2shotCancel", {});
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_2SHOT_QUIT_REFUSED);
  becomeMainMember();
  ask();
  // No ask2shotResponse came first: the server's call alone establishes the two-shot, and from
  // then on the end request goes out.
  establish();
  room_->endTwoShot();
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.messagesNamed("send2shotDestory"), std::vector<Arguments>{rt::rtmp::args(kMember)});
}

// Unlike TwoShotTest this does not enter the room in SetUp, because the login record has to be
// changed before entry.
class PeepingTest : public RoomTest {};

TEST_F(PeepingTest, JoiningThePartyKeepsOneRefreshAndClearsThePeepFlag) {
  fakeRoom_.record.set("isPeepingLogin", Value(true));
  ASSERT_NO_FATAL_FAILURE(enterRoom(true));
  EXPECT_TRUE(view_.entries.back().peeping);
  // The flags in the shared object are keyed by the member's code as text.
  EXPECT_EQ(roomObject()->data()[app::MEMBER_IS_PEEP]["2001"], Value(true));
  room_->changeChatStatus();
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.callsNamed("changeChatStatus"), std::vector<Arguments>{rt::rtmp::args(101, kMember, false)});
  // Entry is at 0 s and the join at 30 s. The old refresh would fall due at 60 s, the restarted
  // one at 90 s, which the two later steps of 30 s tell apart.
  loop_.advance(30'000);
  serverCalls("changePeepingToChat", rt::rtmp::args(Value::object({{"point", Value(900)}, {"freeTime", Value(2)}})));
  EXPECT_EQ(view_.peeping, std::vector<bool>{false});
  EXPECT_EQ(room_->points(), 900);
  // The free-time line, built from freeTime 2, is logged just before the join message, so it is
  // second from the end.
  EXPECT_EQ(view_.texts()[view_.texts().size() - 2], "残り 2 分無料");
  EXPECT_EQ(view_.log.back().text, MessageResources::MSG_PEEP_TO_CHAT);
  EXPECT_EQ(roomObject()->data()[app::MEMBER_IS_PEEP]["2001"], Value(false));
  // The refresh starts over: nothing at the old minute, one at the new one.
  loop_.advance(30'000);
  EXPECT_TRUE(fakeRoom_.callsNamed("reloadPoint").empty());
  loop_.advance(30'000);
  EXPECT_EQ(fakeRoom_.callsNamed("reloadPoint").size(), 1u);
  // Typing notices go out now.
  room_->sendInputStatus(true);
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.messagesNamed("changeInputStatus").size(), 1u);
}

}  // namespace
}  // namespace room_test
