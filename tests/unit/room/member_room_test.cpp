// The member's stay on a fake room: the entry decision, the connect, the registration and
// what the screen is told, the point refresh, and every end with its page text.

#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"
#include "app/room/member_is_peep.h"
#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/link_liveness.h"
#include "tests/unit/room/room_fixture.h"

namespace room_test {
namespace {

using app::MessageResources;
using app::PelmResources;
using app::User;

// One entry attempt: state and peeping go in, connects and alert are what must come of it.
// connects false with an empty alert is a case of its own: the page is reloaded without a word, as
// for the state 7.
struct EntryCase {
  const char* name;
  int state;
  bool peeping;
  bool connects;
  std::string_view alert;  // empty: none
};
void PrintTo(const EntryCase& c, std::ostream* os) { *os << c.name; }

class EntryDecision : public RoomTest, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EntryDecision, ConnectsOrAlertsAndReloadsThePage) {
  const auto& c = GetParam();
  // enter() asserts inside a helper, which ends the helper and not the test. The macro stops the
  // test here, so the checks below do not run on a half-made entry.
  ASSERT_NO_FATAL_FAILURE(enter(c.state, c.peeping));
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  ASSERT_EQ(dialogs_.indicators().size(), 1u);
  EXPECT_EQ(fakeRoom_.connects.size(), c.connects ? 1u : 0u);
  EXPECT_EQ(reloads_, c.connects ? 0 : 1);
  if (c.alert.empty()) {
    EXPECT_TRUE(dialogs_.alerts().empty());
  } else {
    ASSERT_EQ(dialogs_.alerts().size(), 1u);
    EXPECT_EQ(dialogs_.alerts()[0].alert.title, MessageResources::ALERT_TITLE);
    EXPECT_EQ(dialogs_.alerts()[0].alert.message, c.alert);
  }
  EXPECT_EQ(room_->phase(), c.connects ? app::MemberRoom::Phase::InRoom : app::MemberRoom::Phase::Idle);
}

INSTANTIATE_TEST_SUITE_P(
    States, EntryDecision,
    ::testing::Values(EntryCase{"waiting", User::IDLE, false, true, ""},
                      EntryCase{"waitingPeeping", User::IDLE, true, false, MessageResources::MSG_CANT_PEEPING_LOGIN},
                      EntryCase{"chatting", User::CHAT, false, true, ""},
                      EntryCase{"chattingPeeping", User::CHAT, true, true, ""},
                      EntryCase{"offline", User::OFFLINE, false, false, MessageResources::MSG_ALREADY_OFFLINE},
                      EntryCase{"twoShot", User::SHOT, false, false, MessageResources::MSG_ALREADY_2SHOT},
                      EntryCase{"unknownState", 7, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, NoStatusEndsTheCheckWithoutEntering) {
  // Called directly, since enter() would answer with a full status record. The indicator is up
  // before the first answer and must come down on a null status, although no connection follows.
  room_->initConnection(kPerformer, false);
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 1);
  ASSERT_TRUE(answerGateway("getPerformerOptionItems", options()));
  ASSERT_TRUE(answerGateway("getPerformerStatus", Value::null()));
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  EXPECT_TRUE(fakeRoom_.connects.empty());
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
}

TEST_F(RoomTest, ConnectsOverRtmpsWithTheMembersArguments) {
  ASSERT_NO_FATAL_FAILURE(enter());
  ASSERT_EQ(network_.opened.size(), 1u);
  EXPECT_TRUE(network_.opened[0].tls);
  EXPECT_EQ(network_.opened[0].host, "127.0.0.1");
  EXPECT_EQ(network_.opened[0].port, 8444);
  ASSERT_EQ(fakeRoom_.connects.size(), 1u);
  const Arguments& a = fakeRoom_.connects[0];
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a[0].asInt(), 16605);
  EXPECT_EQ(a[1].asInt(), kPerformer);
  EXPECT_EQ(a[2].asInt(), User::MEMBER);
  // Name and password are those SetUp saved through savedLogin_.
  EXPECT_EQ(a[3].asString(), "taro");
  EXPECT_EQ(a[4].asString(), "taro-pass");
  // The object is compared as a whole, so a key missing, added or of another type fails.
  EXPECT_EQ(a[5], Value::object({{"peeping", Value(false)}, {"FCS", Value("127.0.0.1:8444")}, {"suffixId", Value("")},
                                 {"is_smartphone", Value(true)}, {"hascamera", Value(true)}}));
}

TEST_F(RoomTest, RegistrationShowsTheRoomAndJoinsItsSharedObject) {
  // "w" becomes the tenth option, and widePicture below is expected from it.
  ASSERT_NO_FATAL_FAILURE(enter(User::CHAT, false, "w"));
  EXPECT_EQ(screen_, 2);
  EXPECT_FALSE(webVisible_);
  EXPECT_TRUE(awake_);
  ASSERT_EQ(view_.entries.size(), 1u);
  // The name is the performerHandle of the gateway's status; the login code, the points and the
  // free minutes come from FakeRoom's registration record.
  EXPECT_EQ(view_.entries[0].performerName, "はな");
  EXPECT_EQ(view_.entries[0].loginCode, "No.1");
  EXPECT_TRUE(view_.entries[0].widePicture);
  EXPECT_EQ(view_.entries[0].points, 1200);
  ASSERT_FALSE(view_.log.empty());
  EXPECT_EQ(view_.log[0].text, "残り 5 分無料");
  EXPECT_EQ(view_.log[0].color, "#dd4444");

  // The entry messages and the registration in "memberIsPeep".
  EXPECT_EQ(fakeRoom_.callsNamed("updateMemberList").size(), 1u);
  // Messages to the shared object, unlike updateMemberList, which is a call on the connection.
  // Each goes out once with the member's code first; the name in the failure text tells which one
  // went wrong.
  for (const char* name : {"getSP", "sendiOS", "sendLogHistory", "viewRequestWindow"}) {
    const auto sent = fakeRoom_.messagesNamed(name);
    ASSERT_EQ(sent.size(), 1u) << name;
    EXPECT_EQ(sent[0][0].asInt(), kMember) << name;
  }
  ASSERT_NE(roomObject(), nullptr);
  // A room nobody entered before has no counter, so this member gets number 1.
  EXPECT_EQ(roomObject()->data()[app::MEMBER_IS_PEEP],
            Value::object({{"no", Value(1)}, {"2001_no", Value(1)}, {"2001", Value(false)}}));

  // The performer's stream, played at half volume, on the picture.
  ASSERT_NE(room_->performerStream(), nullptr);
  EXPECT_DOUBLE_EQ(room_->performerStream()->volume(), 0.5);
  ASSERT_FALSE(view_.videos.empty());
  EXPECT_EQ(view_.videos.back().get(), room_->player());
  ASSERT_NE(server_.liveStream("pelm", "101"), nullptr);
}

TEST_F(RoomTest, PointsRefreshEveryMinuteWhileTheStayRuns) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  // The first refresh falls due at exactly 60,000 ms: nothing at 59,999, one call a millisecond
  // later. Entering took no virtual time, so the minute is counted from here.
  loop_.advance(59'999);
  EXPECT_TRUE(fakeRoom_.callsNamed("reloadPoint").empty());
  loop_.advance(1);
  ASSERT_EQ(fakeRoom_.callsNamed("reloadPoint").size(), 1u);
  EXPECT_EQ(fakeRoom_.callsNamed("reloadPoint")[0], rt::rtmp::args(kPerformer, kMember));
  serverCalls("updatePointFreeTime", rt::rtmp::args(1100, 4));
  EXPECT_EQ(view_.points.back(), (std::pair<long long, long long>{1100, 4}));
  EXPECT_EQ(view_.texts().back(), "残り 4 分無料");
}

TEST_F(RoomTest, AStayWhoseRoomAnswersNoPointRefreshEndsAsAClosedConnection) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  // Answered refreshes keep the stay however long it runs.
  for (int minute = 0; minute < 5; ++minute) {
    // Each turn lets one refresh go out and answers it with a falling balance: 1200, 1140, 1080,
    // 1020, 960. A plain updatePoint is enough to count as the answer.
    loop_.advance(app::MemberRoom::POINT_REFRESH_MS);
    serverCalls("updatePoint", rt::rtmp::args(1200 - 60 * minute));
  }
  ASSERT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom);
  // Then the room goes silent: three refreshes go out unanswered, the fourth is not sent.
  loop_.advance(3 * app::MemberRoom::POINT_REFRESH_MS);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom);
  loop_.advance(app::MemberRoom::POINT_REFRESH_MS);
  // Five answered refreshes and three unanswered ones make 8. The fourth silent minute ends the
  // stay in place of a ninth call.
  EXPECT_EQ(fakeRoom_.callsNamed("reloadPoint").size(), 8u);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
  ASSERT_EQ(endPages_.size(), 1u);
  EXPECT_EQ(endPages_[0].first, MessageResources::MSG_LOGOUT);
}

// One way for a stay to end. end takes the base fixture because StayEnd is declared further down;
// the cases cast it back, which holds since the test passes its own StayEnd object.
struct EndCase {
  const char* name;
  std::function<void(RoomTest&)> end;  // done through the fixture's helpers
  std::string_view text;
  int status;
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

// The helpers of RoomTest are protected, so the lambdas in the cases cannot reach them; these
// public wrappers are their way in.
class StayEnd : public RoomTest, public ::testing::WithParamInterface<EndCase> {
 public:
  void call(std::string_view name, Arguments args) { serverCalls(name, std::move(args)); }
  void room(std::string_view name, Arguments args) { roomSends(name, std::move(args)); }
  void stop() { room_->stopView(); loop_.runPending(); }
  void closeByServer() {
    // Closed from the server's end with no getout before it, so the stay learns of it from the
    // connection itself.
    member()->close();
    loop_.runPending();
  }
  // The room stops sending and reading but never closes the link.
  void goSilent() {
    // The latest connection is held but not closed, so the silence is the sole sign. The clock
    // goes one ping interval beyond the limit, so that a check made once per interval also finds
    // the limit passed.
    network_.holdLatest();
    loop_.advance(rt::rtmp::LinkLiveness::kSilenceLimitMs + rt::rtmp::LinkLiveness::kPingIntervalMs);
  }
};

TEST_P(StayEnd, ShowsItsTextAndReleasesEverything) {
  const auto& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  c.end(*this);
  loop_.runPending();
  ASSERT_EQ(endPages_.size(), 1u);
  EXPECT_EQ(endPages_[0].first, c.text);
  EXPECT_EQ(endPages_[0].second, c.status);
  // View and host are told of the end separately and must hear the same text and status.
  EXPECT_EQ(view_.ends, endPages_);
  EXPECT_EQ(screen_, 1);
  EXPECT_FALSE(awake_);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
  EXPECT_EQ(room_->performerStream(), nullptr);
  // Null as the last picture: the view has to let go of the player together with the stream.
  EXPECT_EQ(view_.videos.back(), nullptr);
  EXPECT_EQ(fakeRoom_.disconnects, 1);
  // Three refresh periods pass after the end. A timer still running would send reloadPoint, and a
  // second report of the end would add to endPages_.
  loop_.advance(180'000);
  EXPECT_TRUE(fakeRoom_.callsNamed("reloadPoint").empty());
  EXPECT_EQ(endPages_.size(), 1u);
}

// The third argument of getout is the status, and it chooses the text: 2, 5 and 6 have their own,
// while 4 shows the plain logout text but is still passed on as 4. The ends without a getout
// report 0. pointsOut and roomWideGetout bring the same status by two ways, a call to this member
// and a message to the room's shared object.
INSTANTIATE_TEST_SUITE_P(
    Ends, StayEnd,
    ::testing::Values(
        EndCase{"logout", [](RoomTest& t) { static_cast<StayEnd&>(t).stop(); }, MessageResources::MSG_LOGOUT, 0},
        EndCase{"pointsOut", [](RoomTest& t) { static_cast<StayEnd&>(t).call("getout", rt::rtmp::args("", "", 2)); },
                MessageResources::MSG_LOGOUT_NO_POINT, 2},
        EndCase{"banned", [](RoomTest& t) { static_cast<StayEnd&>(t).call("getout", rt::rtmp::args("", "", 5)); },
                MessageResources::MSG_LOGOUT_BANNED, 5},
        EndCase{"twoShotOut", [](RoomTest& t) { static_cast<StayEnd&>(t).call("getout", rt::rtmp::args("", "", 6)); },
                MessageResources::MSG_LOGOUT_2SHOT, 6},
        EndCase{"chatEnd", [](RoomTest& t) { static_cast<StayEnd&>(t).call("getout", rt::rtmp::args("", "", 4)); },
                MessageResources::MSG_LOGOUT, 4},
        EndCase{"roomWideGetout", [](RoomTest& t) { static_cast<StayEnd&>(t).room("getout", rt::rtmp::args("", "", 2)); },
                MessageResources::MSG_LOGOUT_NO_POINT, 2},
        EndCase{"administrator", [](RoomTest& t) { static_cast<StayEnd&>(t).room("adminGetout", {}); },
                MessageResources::MSG_LOGOUT, 0},
        EndCase{"connectionClosed", [](RoomTest& t) { static_cast<StayEnd&>(t).closeByServer(); },
                MessageResources::MSG_LOGOUT, 0},
        EndCase{"linkSilent", [](RoomTest& t) { static_cast<StayEnd&>(t).goSilent(); }, MessageResources::MSG_LOGOUT, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, LoggingOutAndTheAdministratorsEndSendTheirStatus) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  roomSends("adminGetout", {});
  // Comparing the whole list proves one logout and no other. The later check takes back(), because
  // the fake room keeps the calls of both stays.
  EXPECT_EQ(fakeRoom_.callsNamed("logout"), std::vector<Arguments>{rt::rtmp::args(PelmResources::ADMIN_OUT)});
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  room_->stopView();
  loop_.runPending();
  EXPECT_EQ(fakeRoom_.callsNamed("logout").back(), rt::rtmp::args(PelmResources::NORMAL));
}

struct RefusalCase {
  const char* name;
  std::string code;
  std::string text;
};
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
class Refusal : public RoomTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(Refusal, EndsOnTheEndPageWithTheRefusalText) {
  // Set before enter(), because FakeRoom reads it when the connect arrives.
  fakeRoom_.refusal = GetParam().code;
  ASSERT_NO_FATAL_FAILURE(enter());
  ASSERT_EQ(endPages_.size(), 1u);
  EXPECT_EQ(endPages_[0].first, GetParam().text);
  EXPECT_FALSE(webVisible_) << "the end page is not under the pages";
  EXPECT_TRUE(view_.entries.empty());
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
}

// A known code is replaced by its message. An unknown one is shown as it came, but with its markup
// characters escaped: "<" becomes "&lt;", which keeps the server's string from being read as
// elements of the page.
INSTANTIATE_TEST_SUITE_P(Codes, Refusal,
                         ::testing::Values(RefusalCase{"wrongPassword", "ng-user", "IDまたはパスワードが間違っています"},
                                           RefusalCase{"unknownCodeAsItCame", "ng-room_already_exists",
                                                       "ng-room_already_exists"},
                                           RefusalCase{"markupEscaped", "<img src=x>",
                                                       "&lt;img src=x&gt;"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Declared ahead because the case holds a function on the fixture, while the fixture takes the
// case as its parameter type.
class FailedEntry;
struct FailedEntryCase {
  const char* name;
  std::function<void(FailedEntry&)> breakIt;  // from initConnection on
  bool alert;  // the check's alert; else the end page
};
void PrintTo(const FailedEntryCase& c, std::ostream* os) { *os << c.name; }
// Makes the protected helpers and fakes public, so that the cases and the two answer functions
// below can use them from outside the class.
class FailedEntry : public RoomTest, public ::testing::WithParamInterface<FailedEntryCase> {
 public:
  using RoomTest::answerGateway;
  using RoomTest::failGateway;
  using RoomTest::fakeRoom_;
  using RoomTest::loop_;
  using RoomTest::network_;
  using RoomTest::options;
  using RoomTest::status;
};

TEST_P(FailedEntry, TakesTheIndicatorDownAndTellsTheMemberWhy) {
  room_->initConnection(kPerformer, false);
  GetParam().breakIt(*this);
  loop_.runPending();
  EXPECT_EQ(dialogs_.indicatorsOnScreen(), 0);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
  EXPECT_FALSE(awake_);
  EXPECT_TRUE(view_.entries.empty());
  // The split follows how far the entry came: a failure while the gateway is still being asked
  // leaves the page in view with an alert over it, and one from the connection on goes to the end
  // page. One of the two is shown, not both.
  if (GetParam().alert) {
    ASSERT_EQ(dialogs_.alerts().size(), 1u);
    EXPECT_EQ(dialogs_.alerts()[0].alert.title, MessageResources::ALERT_TITLE);
    EXPECT_EQ(dialogs_.alerts()[0].alert.message, MessageResources::MSG_COMMUNICATION_FAILED);
    EXPECT_TRUE(endPages_.empty());
    EXPECT_TRUE(webVisible_) << "the alert lies over the page";
  } else {
    EXPECT_TRUE(dialogs_.alerts().empty());
    ASSERT_EQ(endPages_.size(), 1u);
    EXPECT_EQ(endPages_[0].first, "接続できませんでした");
    EXPECT_FALSE(webVisible_) << "the end page is not under the pages";
  }
  // The next entry works at once.
  fakeRoom_.silent = fakeRoom_.closes = false;
  // A case may have turned the record into a string. The new one has no points or free minutes,
  // and the room is entered with it all the same.
  fakeRoom_.record = Value::object({{"handle", Value("たろう")}, {"code", Value(2001)}, {"roomCode", Value(101)}});
  network_.refuse = false;
  ASSERT_NO_FATAL_FAILURE(enterRoom());
}

void answerOptions(FailedEntry& t) { ASSERT_TRUE(t.answerGateway("getPerformerOptionItems", FailedEntry::options())); }
// Answers both requests in the order enter() uses. With CHAT the decision is to connect, and
// answerGateway runs the loop, so the connection is tried before this returns.
void answerStatus(FailedEntry& t) {
  answerOptions(t);
  ASSERT_TRUE(t.answerGateway("getPerformerStatus", FailedEntry::status(app::User::CHAT)));
}

INSTANTIATE_TEST_SUITE_P(
    Breaks, FailedEntry,
    ::testing::Values(
        FailedEntryCase{"optionsHttpError", [](auto& t) { ASSERT_TRUE(t.failGateway("getPerformerOptionItems", 500)); },
                        true},
        FailedEntryCase{"optionsFault", [](auto& t) { ASSERT_TRUE(t.failGateway("getPerformerOptionItems", 200)); },
                        true},
        FailedEntryCase{"statusHttpError",
                        [](auto& t) {
                          answerOptions(t);
                          ASSERT_TRUE(t.failGateway("getPerformerStatus", 503));
                        },
                        true},
        FailedEntryCase{"statusFault",
                        [](auto& t) {
                          answerOptions(t);
                          ASSERT_TRUE(t.failGateway("getPerformerStatus", 200));
                        },
                        true},
        FailedEntryCase{"gatewayNeverAnswers",
                        [](auto& t) {
                          // No request is answered, so the entry limit alone has to end the check.
                          t.loop_.advance(app::MemberRoom::ENTRY_LIMIT_MS);
                          // Its answer after the limit changes nothing.
                          answerOptions(t);
                        },
                        true},
        FailedEntryCase{"connectionRefused",
                        [](auto& t) {
                          // Must come before answerStatus, which already runs the connection
                          // attempt; the same goes for the flags and the record in the cases
                          // below.
                          t.network_.refuse = true;
                          answerStatus(t);
                        },
                        false},
        FailedEntryCase{"closedBeforeTheRegistration",
                        [](auto& t) {
                          t.fakeRoom_.closes = true;
                          answerStatus(t);
                        },
                        false},
        FailedEntryCase{"registrationNoObject",
                        [](auto& t) {
                          t.fakeRoom_.record = Value("garbage");
                          answerStatus(t);
                        },
                        false},
        FailedEntryCase{"roomNeverRegisters",
                        [](auto& t) {
                          t.fakeRoom_.silent = true;
                          answerStatus(t);
                          // The accepted connection is settled first, then the clock runs out. It
                          // is the same limit as for the silent gateway, but a connection exists
                          // by now, so the end page is shown and not the alert.
                          t.loop_.runPending();
                          t.loop_.advance(app::MemberRoom::ENTRY_LIMIT_MS);
                        },
                        false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoomTest, AStayThatEndsSaysWhatItReleased) {
  std::vector<std::string> lines;
  auto previous = rt::setDebugSink([&](std::string_view line) { lines.emplace_back(line); });
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  serverCalls("getout", rt::rtmp::args("", "", 4));
  rt::setDebugSink(previous);
  const auto said = [&](std::string_view text) {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(said("stay released: performer stream closed, own stream none, connection closed"));
}

TEST_F(RoomTest, ANewStayRunsExactlyOnePointRefresh) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  // Ends the first stay before its minute is up, so it adds no reloadPoint of its own. A timer
  // left over from it would make two calls at 60,000 ms.
  serverCalls("getout", rt::rtmp::args("", "", 4));
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  loop_.advance(60'000);
  EXPECT_EQ(fakeRoom_.callsNamed("reloadPoint").size(), 1u);
}

// size is the picture expected after the message; nullopt means that videoSizeChanged must not be
// called.
struct RatioCase {
  const char* name;
  Arguments args;
  std::optional<std::pair<double, double>> size;
};
void PrintTo(const RatioCase& c, std::ostream* os) { *os << c.name; }
class SendRatio : public RoomTest, public ::testing::WithParamInterface<RatioCase> {};

TEST_P(SendRatio, ResizesThePictureOnlyForTwoPositiveValues) {
  ASSERT_NO_FATAL_FAILURE(enterRoom());
  roomSends("sendRatio", GetParam().args);
  if (GetParam().size) {
    ASSERT_EQ(view_.sizes.size(), 1u);
    EXPECT_EQ(view_.sizes[0], *GetParam().size);
    EXPECT_EQ(view_.videos.back().get(), room_->player());
  } else {
    EXPECT_TRUE(view_.sizes.empty());
  }
}

// Of the arguments the second is the height, the third the width and the last the switch: 3 and 4
// with a width of 810 give 810 * 3 / 4 = 607.5 as height. Strings are not converted, so "3" and
// "4" change nothing.
INSTANTIATE_TEST_SUITE_P(
    Values, SendRatio,
    ::testing::Values(RatioCase{"applied", rt::rtmp::args(2001, 3, 4, true), std::pair<double, double>{810, 607.5}},
                      RatioCase{"notApplied", rt::rtmp::args(2001, 3, 4, false), std::nullopt},
                      RatioCase{"zeroHeight", rt::rtmp::args(2001, 0, 4, true), std::nullopt},
                      RatioCase{"negativeWidth", rt::rtmp::args(2001, 3, -4, true), std::nullopt},
                      RatioCase{"notNumbers", rt::rtmp::args(2001, "3", "4", true), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace room_test
