// The performer's stay on a fake room: connect and registration, breaks and going on air,
// two-shots with the minute report, and every end closing what the stay holds.
#include "runtime/net/rtmp/link_liveness.h"
#include "tests/unit/performer/performer_stay_fixture.h"

namespace performer_test {
namespace {

using app::performer::PMain;

TEST_F(PerformerStayTest, HerLoginConnectsHiddenAndTheStayStartsOnABreakWithTheStreamPublishedEmpty) {
  // A fatal assertion inside a helper ends only the helper. This macro makes it end the test as
  // well, which here protects the accesses to the room's lists below.
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_EQ(room_.connects.size(), 1u);
  const Arguments& c = room_.connects[0];
  // The arguments up to index 5 are read below, so at least six must have arrived.
  ASSERT_GE(c.size(), 6u);
  EXPECT_EQ(c[2].asInt(), 0);  // the performer's role
  EXPECT_EQ(c[3].asString(), "sakura");
  EXPECT_EQ(c[4].asString(), "sakura-pass");
  EXPECT_TRUE(c[5]["isStealth"].asBool(false));
  EXPECT_TRUE(network_.opened.at(0).tls) << "her password travels over TLS";
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::Rest);
  EXPECT_TRUE(view_.startPanel);
  EXPECT_EQ(view_.texts(), (std::vector<std::string>{"準備でき次第お仕事開始を押して下さい", "基本、マイクを使ってお話して下さい。"}));
  EXPECT_EQ(room_.published, std::vector<std::string>{"102"});
  // The stream exists on the room during a break but has neither camera nor microphone on it.
  EXPECT_FALSE(stay_->carriesMedia());
  EXPECT_EQ(room_.messagesNamed("sendLogHistory").size(), 1u);
  EXPECT_EQ(room_.callsNamed("updateMemberList").size(), 1u) << "on the publish start";
  EXPECT_TRUE(stay_->keepAliveRunning());
  // In milliseconds. The value belongs to the fixture's room record; a record with the interval 0
  // gives 60000 instead.
  EXPECT_EQ(stay_->keepAliveMs(), 30000);
  EXPECT_TRUE(stay_->connectionCheckRunning());
  ASSERT_TRUE(answerGateway("getPerformerStatus", Value::object({{"status", Value(0)}, {"character", Value("よろしくね")}})));
  EXPECT_EQ(view_.profileLines, std::vector<std::string>{"sakura よろしくね"}) << "with her login for the saves";
}

// With the code 0 only the word list is asked for. The second answer finds no request for the
// option items waiting, so answerGateway returns false, and the room sees no connection.
TEST_F(PerformerStayTest, AnAbsentCodeAsksNothingFurtherAndNeverConnects) {
  stay_->setParameter("sakura", "sakura-pass", 0);
  stay_->initApplication();
  EXPECT_TRUE(answerGateway("getIllegalWord", Value::array()));
  EXPECT_FALSE(answerGateway("getPerformerOptionItems", Value::array()));
  EXPECT_TRUE(room_.connects.empty());
}

// Every way the stay can fail to be set up ends it on the end page, with nothing left held.
TEST_F(PerformerStayTest, AnEntryThatCannotBeSetUpEndsOnTheEndPageAndHoldsNothing) {
  struct Case {
    const char* name;
    std::function<void()> breaks;   // before the hand-over
    std::function<void()> answers;  // the gateway's answers, up to the failure
  };
  // ASSERT_TRUE returns only from the lambda it stands in, so a failed answer does not leave the
  // loop over the cases. The failure is still recorded, with the case's name from the trace.
  auto options = [this] { ASSERT_TRUE(answerGateway("getPerformerOptionItems", Value::array())); };
  auto toRoom = [this, options] {
    options();
    ASSERT_TRUE(answerGateway("getFCS", fcs()));
  };
  // In the order of the entry: the first case fails at the option items, the next three at the
  // media server's address, and the last two only once the room is reached.
  const Case cases[] = {
      {"options refused", {}, [this] { ASSERT_TRUE(gateway_.fail("getPerformerOptionItems", 500)); }},
      {"media server refused", {}, [this, options] {
         options();
         ASSERT_TRUE(gateway_.answer("getFCS", Value::object({{"code", Value("x")}}), true));
       }},
      {"media server's answer lost", {}, [this, options] {
         options();
         ASSERT_TRUE(gateway_.fail("getFCS", 502));
       }},
      {"no media server", {}, [this, options] {
         options();
         ASSERT_TRUE(answerGateway("getFCS", Value::object()));
       }},
      {"record no object", [this] { room_.record = Value("garbage"); }, toRoom},
      {"no record in time", [this] { room_.registers = false; }, [this, toRoom] {
         toRoom();
         EXPECT_TRUE(stay_->entryLimitRunning());
         // The connection stands but no record ever arrives, so nothing except this limit can end
         // the entry.
         loop_.advance(PMain::ENTRY_LIMIT_MS);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The old stay goes first and the loop runs out its closing. If the room were reset before
    // that, a late disconnect could be counted for the next case.
    stay_.reset();
    loop_.runPending();
    room_ = {};
    endPages_.clear();
    makeStay();
    // Comes after the reset of room_, which would undo the change, and before the entry begins.
    // The cases that fail at the gateway leave it empty, and calling an empty std::function
    // throws.
    if (c.breaks) c.breaks();
    stay_->setParameter("sakura", "sakura-pass", kCode);
    stay_->initApplication();
    c.answers();
    loop_.runPending();
    EXPECT_EQ(stay_->phase(), PMain::Phase::Ended);
    EXPECT_EQ(endPages_, std::vector<std::string>{"接続できませんでした"});
    EXPECT_FALSE(stay_->isConnected());
    EXPECT_FALSE(stay_->entryLimitRunning());
    EXPECT_FALSE(stay_->connectionCheckRunning());
    // Cases that end before the room is reached compare 0 with 0; the others must have closed each
    // connection they opened.
    EXPECT_EQ(room_.disconnects, static_cast<int>(room_.connects.size())) << "the connection closed";
  }
}

// Here the room takes the connection and refuses only the stream. The end page therefore shows the
// text of a lost connection and not the one for an entry that could not be set up.
TEST_F(PerformerStayTest, AStreamTheRoomRefusesLosesTheStayWithTheDisconnectedText) {
  room_.refusesPublish = true;
  stay_->setParameter("sakura", "sakura-pass", kCode);
  stay_->initApplication();
  ASSERT_TRUE(answerGateway("getPerformerOptionItems", Value::array()));
  ASSERT_TRUE(answerGateway("getFCS", fcs()));
  loop_.runPending();
  EXPECT_EQ(stay_->phase(), PMain::Phase::Ended);
  EXPECT_EQ(endPages_, std::vector<std::string>{"サーバーから切断されました。"});
  EXPECT_EQ(stay_->outgoing(), nullptr);
  EXPECT_FALSE(stay_->carriesMedia());
  EXPECT_EQ(room_.disconnects, 1);
}

// The app may quit with her on air: the loop goes right after the stay, so the stay must
// leave it nothing of hers to drop.
TEST_F(PerformerStayTest, AStayDroppedOnAirLetsGoOfItsStreamAndConnectionAtOnce) {
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  // Delivers what is already due, so that the count taken next holds what waits while she is on
  // air. The loop is not run again after the stay is dropped: what it left pending is what the
  // test is about.
  loop_.runPending();
  const std::size_t before = loop_.pendingCount();
  stay_.reset();
  // Only the loopback network's own notices of the closed transport may be left.
  EXPECT_LE(loop_.pendingCount(), before + 2) << "a task left holding her stream or connection";
}

TEST_F(PerformerStayTest, OnAirCarriesCameraAndMicrophoneAndTheSiteMakesHerVisibleABreakHidesHerAgain) {
  ASSERT_NO_FATAL_FAILURE(register_());
  // The argument true brings OnAirWaiting and waiting=1 in the notice to the site. The later call
  // without it brings OnAir.
  ASSERT_NO_FATAL_FAILURE(goOnAir(true));
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::OnAirWaiting);
  EXPECT_FALSE(view_.startPanel);
  EXPECT_TRUE(view_.breakLooks.back());
  EXPECT_TRUE(stay_->carriesMedia());
  EXPECT_EQ(view_.texts(), std::vector<std::string>{"お仕事開始。頑張って下さいね♪"});
  const auto stealth = room_.callsNamed("changeStealth");
  ASSERT_EQ(stealth.size(), 1u);
  // The value handed to asBool is the opposite of the one expected, so a value it falls back on
  // cannot pass the check.
  EXPECT_FALSE(stealth[0][0].asBool(true));
  // A later notice overwrites an earlier one, so the flag tells about the last asChatStartChanges
  // request. It stays false when there was none.
  bool noticeWaiting = false;
  for (const auto& sent : http_.sent())
    if (sent.request.url.find("asChatStartChanges") != std::string::npos)
      noticeWaiting = sent.request.url.find("waiting=1") != std::string::npos;
  EXPECT_TRUE(noticeWaiting);

  stay_->startRest();
  loop_.runPending();
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::Rest);
  EXPECT_FALSE(stay_->carriesMedia());
  // The break sends changeStealth again, this time with true, so the last call decides whether she
  // is hidden.
  EXPECT_TRUE(room_.callsNamed("changeStealth").back()[0].asBool(false));

  // Again on air: the stream is published a third time and one keep-alive runs.
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::OnAir);
  EXPECT_EQ(room_.published.size(), 3u);
  EXPECT_EQ(view_.stampCards, (std::vector<bool>{true, false})) << "the card is made at the first start only";
  const auto before = room_.callsNamed("updateRoom").size();
  loop_.advance(30000);
  // Exactly one more in 30 seconds. A keep-alive left over from the first time on air would add a
  // second.
  EXPECT_EQ(room_.callsNamed("updateRoom").size(), before + 1);
}

TEST_F(PerformerStayTest, ATwoShotReportsEveryMinuteShowsHisPictureAndEndsAsAParty) {
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  // The table maps member codes to labels, and the number after it is the count of peepers. One
  // member is enough to turn the status from on air to chatting.
  serverCalls("updateMemberList", rt::rtmp::args(table({{"2001", "たろう"}}), 0));
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::Chatting);
  serverCalls("ask2shot", rt::rtmp::args(2001, "たろう", true));
  ASSERT_EQ(view_.requests.size(), 1u);
  stay_->accept2shot(2001);
  loop_.runPending();
  // Accepting only sends her answer to the room. The two-shot begins when the server calls
  // establish2shot, whose last argument, 450, appears as the points.
  ASSERT_EQ(room_.callsNamed("accept2shot").size(), 1u);
  serverCalls("establish2shot", rt::rtmp::args("2ショット", false, 2001, 10, 450));
  EXPECT_TRUE(stay_->twoShotEstablished());
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::TwoShot);
  EXPECT_EQ(view_.points, 450);
  // The diamond timer exists only during a two-shot: it is there and running now, and gone after
  // destory2shot.
  ASSERT_NE(stay_->diamonds(), nullptr);
  EXPECT_TRUE(stay_->diamonds()->running());
  loop_.advance(60000);
  EXPECT_EQ(room_.callsNamed("uptime2shot").size(), 1u);
  // During the two-shot the counts show the partner alone.
  serverCalls("updateMemberList", rt::rtmp::args(table({{"2001", "たろう"}, {"2002", "じろう"}}), 3));
  // The list names two members and three peepers, yet one chatting member and no peeper are shown.
  EXPECT_EQ(view_.counts.back(), (std::pair<int, int>{1, 0}));
  roomSends("playMemberMov", rt::rtmp::args(true));
  ASSERT_NE(stay_->partnerStream(), nullptr);

  serverCalls("destory2shot", rt::rtmp::args(0));
  EXPECT_FALSE(stay_->twoShotEstablished());
  EXPECT_EQ(view_.statuses.back(), BroadcastStatus::Chatting);
  EXPECT_EQ(view_.partner, nullptr);
  EXPECT_EQ(stay_->diamonds(), nullptr);
  EXPECT_EQ(view_.texts().back(), "パーティへ移行");
  // A whole further minute, in which a report timer left running would have sent a second
  // uptime2shot.
  loop_.advance(60000);
  EXPECT_EQ(room_.callsNamed("uptime2shot").size(), 1u) << "the report stopped";
}

// The logout comes while the most is held: her own stream, the partner's stream, the minute
// report, the keep-alive and the connection check. All of it has to be gone after one pass of the
// loop.
TEST_F(PerformerStayTest, HerLogoutInATwoShotSendsNormalClosesEverythingAndShowsTheLoggedOutText) {
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  serverCalls("updateMemberList", rt::rtmp::args(table({{"2001", "たろう"}}), 0));
  serverCalls("establish2shot", rt::rtmp::args("2ショット", false, 2001, 10, 450));
  roomSends("playMemberMov", rt::rtmp::args(true));
  stay_->clickLogout();
  loop_.runPending();
  const auto logout = room_.callsNamed("logout");
  ASSERT_EQ(logout.size(), 1u);
  // Her own logout sends 1. The one after an administrator's adminGetout sends 10.
  EXPECT_EQ(logout[0][0].asInt(), 1);
  EXPECT_EQ(endPages_, std::vector<std::string>{"ログアウトしました。"});
  EXPECT_EQ(stay_->phase(), PMain::Phase::Ended);
  EXPECT_EQ(stay_->outgoing(), nullptr);
  EXPECT_EQ(stay_->partnerStream(), nullptr);
  EXPECT_FALSE(stay_->isConnected());
  EXPECT_FALSE(stay_->keepAliveRunning());
  EXPECT_FALSE(stay_->connectionCheckRunning());
  EXPECT_EQ(room_.disconnects, 1);
  // Two minutes would hold two reports of the two-shot. None comes, and no late notice of the
  // closed connection shows a second end page.
  loop_.advance(120000);
  EXPECT_EQ(room_.callsNamed("uptime2shot").size(), 0u);
  EXPECT_EQ(endPages_.size(), 1u) << "one end";
}

struct EndCase {
  const char* name;
  // Empty means that the room accepts the connection.
  std::string refusal;
  bool admin;
  bool dropConnection;
  std::string text;
  // The defaults let the rows that do not need these two flags leave them out.
  bool serverGetout = false;
  bool silentLink = false;  // the room stops sending and reading but never closes the link
};

class StayEnds : public PerformerStayTest, public ::testing::WithParamInterface<EndCase> {};

// The entry is the same for each case, and the flags then decide how the stay is brought to its
// end. A refused entry has no flag set and has already ended when the loop has run.
TEST_P(StayEnds, EachEndShowsItsText) {
  const EndCase& c = GetParam();
  // Must be set before the entry starts, since the room gives its verdict on the connect.
  room_.refusal = c.refusal;
  stay_->setParameter("sakura", "sakura-pass", kCode);
  stay_->initApplication();
  ASSERT_TRUE(answerGateway("getPerformerOptionItems", Value::array()));
  ASSERT_TRUE(answerGateway("getFCS", fcs()));
  loop_.runPending();
  if (c.admin) roomSends("adminGetout", {});
  if (c.serverGetout) serverCalls("getout", rt::rtmp::args("", "", 1));
  if (c.dropConnection) {
    // After a getout the test does not close the link itself. In the plain case it does, from the
    // room's side.
    if (!c.serverGetout) performer()->close();
    loop_.runPending();
    EXPECT_TRUE(endPages_.empty()) << "found by the next check";
    // The stay does not react to the closing itself but finds the lost connection at its periodic
    // check, so the end page comes within one such period.
    loop_.advance(PMain::CONNECTION_CHECK_MS);
  }
  if (c.silentLink) {
    network_.holdLatest();
    loop_.advance(rt::rtmp::LinkLiveness::kSilenceLimitMs - 1);
    EXPECT_TRUE(endPages_.empty()) << "still on within the bound";
    // Silence is not noticed at the very moment the limit passes. The wait leaves room for one
    // ping interval and then for one connection check.
    loop_.advance(rt::rtmp::LinkLiveness::kPingIntervalMs + PMain::CONNECTION_CHECK_MS);
  }
  ASSERT_EQ(endPages_.size(), 1u);
  EXPECT_EQ(endPages_[0], c.text);
  EXPECT_EQ(view_.ends, 1);
  if (c.admin) {
    EXPECT_EQ(room_.callsNamed("logout").at(0)[0].asInt(), 10);
  }
}

// A refusal without a text of its own, such as ng-offline, gets the general connection error. A
// dropped link, a getout and a silent link all show the same text.
INSTANTIATE_TEST_SUITE_P(
    Performer, StayEnds,
    ::testing::Values(EndCase{"refused", "ng-room_already_exists", false, false, "既にチャットは作成されています"},
                      EndCase{"unknownRefusal", "ng-offline", false, false, "接続エラー"},
                      EndCase{"administrator", "", true, false, "違反行為が確認できたため強制的に生放送を終了しました。"},
                      EndCase{"lost", "", false, true, "サーバーから切断されました。"},
                      EndCase{"sentOut", "", false, true, "サーバーから切断されました。", true},
                      EndCase{"silent", "", false, false, "サーバーから切断されました。", false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// One line leaves as the messages writeSup and write and as the call write, with < and > escaped.
// A forbidden line returns true although nothing is sent. A line over the limit returns false.
// Each of the two adds its own notice, so they are the last two texts in that order.
TEST_F(PerformerStayTest, HerLineGoesOutThreeWaysAndForbiddenOrLongLinesStay) {
  ASSERT_NO_FATAL_FAILURE(register_());
  EXPECT_TRUE(stay_->speak("こんばんは<b>"));
  loop_.runPending();
  ASSERT_EQ(room_.messagesNamed("writeSup").size(), 1u);
  EXPECT_EQ(room_.messagesNamed("writeSup")[0][1].asString(), "こんばんは&lt;b&gt;");
  EXPECT_EQ(room_.messagesNamed("writeSup")[0][2].asString(), "#FF0066");
  EXPECT_EQ(room_.messagesNamed("write").size(), 1u);
  EXPECT_EQ(room_.callsNamed("write").size(), 1u);
  EXPECT_TRUE(stay_->speak("電話番号おしえて"));
  // One character over the limit of 50.
  EXPECT_FALSE(stay_->speak(std::string(51, 'a'))) << "the field keeps a long line";
  loop_.runPending();
  EXPECT_EQ(room_.messagesNamed("writeSup").size(), 1u);
  EXPECT_EQ(room_.messagesNamed("changeInputStatus").size(), 1u);
  const auto texts = view_.texts();
  EXPECT_EQ(texts[texts.size() - 2], "禁止ワードが含まれています。");
  EXPECT_EQ(texts.back(), "50文字までコメントが可能です。");
}

TEST_F(PerformerStayTest, ThePeriodsOfTheRecordAreKeptInASaneRange) {
  // Set before the registration, which delivers the record. A period of 0 is replaced by 60
  // seconds, so no timer is started that fires without pause.
  room_.record.set("roomUpdateInterval", Value(0));
  ASSERT_NO_FATAL_FAILURE(register_());
  EXPECT_EQ(stay_->keepAliveMs(), 60000);
}

// The owner's entry is not a member, so the first list counts one and the second none. The step
// from one to none ends the stay, even though two peepers are still reported.
TEST_F(PerformerStayTest, TheLastChattingMemberLeavingLogsHerOut) {
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  serverCalls("updateMemberList", rt::rtmp::args(table({{"owner", "x"}, {"2001", "たろう"}}), 0));
  EXPECT_EQ(view_.firstMemberCalls, 1);
  EXPECT_TRUE(endPages_.empty());
  serverCalls("updateMemberList", rt::rtmp::args(table({{"owner", "x"}}), 2));
  EXPECT_EQ(endPages_, std::vector<std::string>{"ログアウトしました。"});
  EXPECT_EQ(room_.callsNamed("logout").size(), 1u);
}

TEST_F(PerformerStayTest, AHistoryRequestIsAnsweredAndHerOwnAnswerIsWrittenInTheHistoryColour) {
  ASSERT_NO_FATAL_FAILURE(register_());
  // The argument is the code of the member who asks. It comes back as the second argument of the
  // answer, so that the receivers can tell whose answer it is.
  roomSends("sendLogHistory", rt::rtmp::args(2001));
  const auto answers = room_.messagesNamed("getLogHistory");
  ASSERT_FALSE(answers.empty());
  EXPECT_EQ(answers.back()[1].asInt(), 2001);
  EXPECT_TRUE(answers.back()[0].isArray());
  Value list = Value::array();
  list.push(Value::object({{"handle", Value("たろう")}, {"text", Value("前の話")}, {"level", Value(0)}}));
  // An answer carrying another member's code reaches her too and has to be passed over. The same
  // list with her own code is written.
  roomSends("getLogHistory", rt::rtmp::args(list, 2001));
  EXPECT_NE(view_.texts().back(), "前の話") << "another's answer";
  roomSends("getLogHistory", rt::rtmp::args(list, kCode));
  EXPECT_EQ(view_.log.back().text, "前の話");
  EXPECT_EQ(view_.log.back().color, "#B0C4DE");
}

}  // namespace
}  // namespace performer_test

namespace performer_test {
namespace {

TEST_F(PerformerStayTest, QualityAndMicrophoneChangeOnAirOnTheSameStream) {
  ASSERT_NO_FATAL_FAILURE(register_());
  ASSERT_NO_FATAL_FAILURE(goOnAir());
  serverCalls("updateMemberList", rt::rtmp::args(table({{"2001", "たろう"}}), 0));
  // The pointer and the number of published streams are kept to show that the changes reach the
  // devices while the stream stays up. Publishing again would change at least the count.
  auto* stream = stay_->outgoing();
  const auto published = room_.published.size();
  stay_->changeViewMode(app::performer::CamQuality::LOW);
  EXPECT_EQ(devices_.camera.mode().width, 320);
  EXPECT_EQ(devices_.camera.quality().quality, 75);
  EXPECT_FALSE(stay_->changeMicOn());
  stay_->setMicVol(30);
  EXPECT_EQ(devices_.microphone.settings().gain, 30);
  loop_.runPending();
  EXPECT_EQ(stay_->outgoing(), stream);
  EXPECT_EQ(room_.published.size(), published) << "no new stream";
}

}  // namespace
}  // namespace performer_test
