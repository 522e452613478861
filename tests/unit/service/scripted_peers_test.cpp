// The scripted performer and member against the room application and the gateway, all in
// memory on a virtual clock.

#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "runtime/core/virtual_loop.h"
#include "service/gateway/gateway.h"
#include "service/media/room_application.h"
#include "runtime/net/rtmp/server_shared_object.h"
#include "service/peers/hostile_steps.h"
#include "service/peers/scripted_member.h"
#include "service/peers/scripted_performer.h"
#include "service/state/seed.h"
#include "seeded_state.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/rtmp/loopback_network.h"

namespace {

// Hands each gateway request to the service's gateway, answering on the loop.
class InMemoryGatewayHttp final : public rt::http::Client {
 public:
  // Keeps only references, so the loop and the gateway must outlive it; the fixture sees to that
  // by declaring both before its http_ member.
  InMemoryGatewayHttp(rt::EventLoop& loop, svc::Gateway& gateway) : loop_(loop), gateway_(gateway) {}
  // The gateway handles the request synchronously, but the completion is only posted. The caller
  // therefore has its request id before done runs, as with a real client.
  rt::http::RequestId send(rt::http::Request request, rt::http::Completion done) override {
    svc::http::Request in;
    in.method = request.method;
    in.path = "/pelm/gateway";
    in.body = request.body;
    const auto out = gateway_.handle(in);
    rt::http::Response response;
    response.status = out.status;
    response.body = out.body;
    response.headers.push_back({"Content-Type", out.contentType});
    // The completion is moved into the closure, and the lambda is mutable so that the response can
    // be moved on into it. The closure holds no reference to this object or to the request.
    loop_.post([done = std::move(done), response]() mutable { done(std::move(response)); });
    return ++next_;
  }
  // Nothing is withdrawn: an answer that has been posted still reaches its completion after a
  // cancel.
  void cancel(rt::http::RequestId) override {}

 private:
  rt::EventLoop& loop_;
  svc::Gateway& gateway_;
  rt::http::RequestId next_ = 0;
};

// Wires the room application, its RTMP server and the gateway around one ServiceState and one
// virtual loop. What a peer does over RTMP, such as going on air, is thus seen by the gateway
// requests of the next peer, and a test can check the result directly in state_.
class ScriptedPeersTest : public ::testing::Test {
 protected:
  // Builds from the state outwards, since each part takes references to the ones before it. The
  // performer code 101 and the member codes 2001, 2002, 2003 and 2009 are what the tests use as
  // room name, stream name and slot key.
  void SetUp() override {
    state_ = service_test::seededState(dir_, R"({
      "performers": [{"code": 101, "id": "hana", "password": "hana-pass", "handle": "はな"}],
      "members": [{"code": 2001, "id": "taro", "password": "taro-pass", "handle": "たろう", "points": 5000},
                  {"code": 2002, "id": "jiro", "password": "jiro-pass", "handle": "じろう", "points": 5000},
                  {"code": 2003, "id": "kuro", "password": "kuro-pass", "handle": "くろ", "points": 5000},
                  {"code": 2009, "id": "watch", "password": "watch-pass", "handle": "みる", "points": 5000}]})");
    ASSERT_TRUE(state_);
    svc::RoomSettings settings;
    settings.idleUploadBase = "https://127.0.0.1:8443/performer/idle";
    // The last argument is a clock fixed at 0, as it is for the gateway below, so wall-clock time
    // plays no part; the scripted timing comes from loop_ alone.
    rooms_ = std::make_unique<svc::RoomApplication>(loop_, *state_, settings, [](std::string_view) {},
                                                    [] { return 0; });
    server_ = std::make_unique<rt::rtmp::MediaServer>(loop_, *rooms_);
    // The application and the server need each other: the server takes the application in its
    // constructor, so the application can get the server only afterwards.
    rooms_->attach(*server_);
    network_ = std::make_unique<rtmp_test::LoopbackNetwork>(loop_, *server_);
    gateway_ = std::make_unique<svc::Gateway>(*state_, svc::MediaServerAddress{}, [] { return 0; });
    http_ = std::make_unique<InMemoryGatewayHttp>(loop_, *gateway_);
    client_ = std::make_unique<rt::remoting::GatewayClient>(loop_, *http_);
    ASSERT_TRUE(client_->connect("https://127.0.0.1:8443/pelm/gateway"));
  }

  // The returned function captures the fixture and appends to logged_, so all peers of a test
  // write into one list in the order they speak.
  svc::peers::ScriptedPerformer::Log log() {
    return [this](std::string_view line) { logged_.emplace_back(line); };
  }
  // Matches any part of a line logged so far by any peer, so the text searched for must be
  // specific enough to tell who or what wrote it.
  bool loggedLine(std::string_view part) const {
    for (const auto& line : logged_)
      if (line.find(part) != std::string::npos) return true;
    return false;
  }
  // hana on air, with no media (her picture is not what these tests look at).
  std::unique_ptr<svc::peers::ScriptedPerformer> performerOnAir() {
    // Going on air needs no virtual time, so running the pending work is enough and the clock
    // stays where the caller left it. EXPECT is used because ASSERT cannot return from a function
    // that has a result.
    svc::peers::PerformerScript script{"hana", "hana-pass"};
    script.liveMedia = false;
    auto hana = std::make_unique<svc::peers::ScriptedPerformer>(loop_, *network_, *client_, *http_, script, log());
    hana->start();
    loop_.runPending();
    EXPECT_TRUE(hana->onAir());
    return hana;
  }
  // The password is built from the id, which works because each seeded account follows that
  // pattern: taro has taro-pass. The script points at room 101, hana's.
  svc::peers::MemberScript memberScript(const std::string& id, svc::peers::MemberRole role, int lines = 6) {
    svc::peers::MemberScript script{id, id + "-pass", 101, role};
    script.lines = lines;
    script.liveMedia = false;
    return script;
  }
  // Looks the shared object up anew at each call and may return null, so a test checks that before
  // its first use.
  rt::rtmp::ServerSharedObject* room() { return server_->sharedObject("pelm", "101"); }

  // Declaration order matters from here on: members are destroyed in reverse, so the client,
  // gateway, network and server go before the rooms, state and loop they refer to, and the folder
  // goes last.
  testing_support::TempFolder dir_;
  rt::VirtualLoop loop_;
  std::unique_ptr<svc::ServiceState> state_;
  std::unique_ptr<svc::RoomApplication> rooms_;
  std::unique_ptr<rt::rtmp::MediaServer> server_;
  std::unique_ptr<rtmp_test::LoopbackNetwork> network_;
  std::unique_ptr<svc::Gateway> gateway_;
  std::unique_ptr<InMemoryGatewayHttp> http_;
  std::unique_ptr<rt::remoting::GatewayClient> client_;
  // Written through the functions that log() returns. The peers are locals of the test bodies, so
  // they are gone before this list is.
  std::vector<std::string> logged_;
};

// Times from the start: taro looks every 5 s, at 0, 5 and 10 s; hana goes on air at 12 s, so he
// finds her at 15 s. His turns come each 15 s after that, at 30, 45, 60 and 75 s, and he leaves
// after the fourth.
TEST_F(ScriptedPeersTest, MemberWaitsForThePerformerChatsAndLeavesAfterItsLines) {
  svc::peers::MemberScript memberScript{"taro", "taro-pass", 101};
  memberScript.lines = 4;
  memberScript.stampEvery = 2;
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, memberScript, log());
  bool memberEnded = false;
  taro.onEnded = [&] { memberEnded = true; };
  taro.start();
  loop_.advance(12'000);  // the performer is not on air yet: the member keeps asking
  EXPECT_FALSE(taro.inRoom());

  svc::peers::PerformerScript performerScript{"hana", "hana-pass"};
  svc::peers::ScriptedPerformer hana(loop_, *network_, *client_, *http_, performerScript, log());
  hana.start();
  loop_.runPending();
  ASSERT_TRUE(hana.onAir());
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Idle);
  // The connection opened last is hers, and without allowPlainRtmp in her script it uses TLS.
  EXPECT_EQ(network_->opened.back().tls, true);
  EXPECT_TRUE(hana.uploadingSnapshots()) << "alone on air";

  loop_.advance(5'000);
  ASSERT_TRUE(taro.inRoom());
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Chat);
  EXPECT_FALSE(hana.uploadingSnapshots()) << "a member came in";

  loop_.advance(15'000 + 2'000);  // her greeting, his first line, then her answer
  EXPECT_EQ(taro.linesSent(), 1);
  EXPECT_EQ(hana.replies(), 2);
  ASSERT_FALSE(taro.heard().empty());
  // rfind with position 0 can match only at the start, so this checks that the first thing he
  // heard begins with her name and then his.
  EXPECT_EQ(taro.heard()[0].rfind("はな: たろうさん", 0), 0u) << taro.heard()[0];

  loop_.advance(3 * 15'000 + 2'000);
  EXPECT_EQ(taro.linesSent(), 4);
  EXPECT_TRUE(memberEnded);
  loop_.runPending();
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Idle);  // alone again
  EXPECT_FALSE(hana.uploadingSnapshots()) << "not again in this stay";
  // The ceiling is her greeting plus at most one answer to each of his four lines.
  EXPECT_LE(hana.replies(), 5);
  hana.stop();
  loop_.runPending();
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Offline);
}

// No performer is started here, so every look finds her off air. The minute is far longer than
// three retries at 5 s each take.
TEST_F(ScriptedPeersTest, MemberGivesUpAfterItsRetries) {
  svc::peers::MemberScript script{"taro", "taro-pass", 101};
  script.maxRetries = 3;
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, script, log());
  bool ended = false;
  taro.onEnded = [&] { ended = true; };
  taro.start();
  loop_.advance(60'000);
  EXPECT_TRUE(ended);
  EXPECT_FALSE(taro.inRoom());
  // An empty loop proves that the retry timer was not armed again after he gave up.
  EXPECT_EQ(loop_.pendingCount(), 0u);  // nothing keeps asking
}

TEST_F(ScriptedPeersTest, PerformerRefusedWithAWrongPasswordEnds) {
  svc::peers::ScriptedPerformer hana(loop_, *network_, *client_, *http_, {"hana", "wrong"}, log());
  bool ended = false;
  hana.onEnded = [&] { ended = true; };
  hana.start();
  loop_.runPending();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(hana.onAir());
  // Checked first because back() on an empty vector is undefined.
  ASSERT_FALSE(logged_.empty());
  EXPECT_NE(logged_.back().find("ng-user"), std::string::npos) << logged_.back();
}

// A member of the room who only watches what reaches its shared object, with the time.
class RoomWatcher {
 public:
  // The handlers are set before connect, so the registration cannot arrive unheard. It logs in as
  // the seeded member watch with the peeping flag, which keeps it from counting as a party member
  // in the tests that depend on who is the main one.
  RoomWatcher(rt::VirtualLoop& loop, rt::rtmp::TransportFactory& network) : loop_(loop), connection_(loop, network) {
    // The shared object is named after the performer code and is opened only once the server has
    // registered the user; until then room_ stays null.
    connection_.client().on("registerUserInfo", [this](const rt::rtmp::Arguments&) {
      room_ = connection_.sharedObject("101");
      // The lambda may keep name as a bare pointer, because string literals live as long as the
      // program.
      for (const char* name : {"writeSup", "changeInputStatus", "ask2shotResponse", "sendRatio", "send2shotDestory"})
        room_->client().on(name, [this, name](const rt::rtmp::Arguments& a) {
          // Each entry is the time, the message name and the first two arguments, as in "15000
          // writeSup たろう|text". A second argument that is no string becomes "-", and with fewer
          // than two arguments the part after the last space is empty.
          seen.push_back(std::to_string(loop_.now()) + " " + name + " " + (a.size() > 1 ? a[0].asString() + "|" +
                                                                           (a[1].isString() ? a[1].asString() : "-") : ""));
        });
      // Connects only after the handlers are in place, so the first relayed message is already
      // recorded.
      room_->connect();
    });
    EXPECT_TRUE(connection_.connect("rtmps://127.0.0.1/pelm",
                                    rt::rtmp::args(16605, 101, 1, "watch", "watch-pass",
                                                   rt::amf0::Value::object({{"peeping", rt::amf0::Value(true)}}))));
  }
  bool connected() const { return connection_.connected(); }
  // What reached the room under `name`.
  std::vector<std::string> of(std::string_view name) const {
    // The name is matched with a space on both sides, so it cannot match as part of a longer name.
    // The trailing space is written even for a message without arguments, so those are found too.
    std::vector<std::string> out;
    for (const auto& line : seen)
      if (line.find(std::string(" ") + std::string(name) + " ") != std::string::npos) out.push_back(line);
    return out;
  }
  std::vector<std::string> seen;

 private:
  rt::VirtualLoop& loop_;
  rt::rtmp::NetConnection connection_;
  rt::rtmp::SharedObject* room_ = nullptr;
};

// Plays the same evening three times against one performer, with seeds 7, 7 and 8, and compares
// what the room received. A new watcher in each round keeps the earlier rounds' messages out.
TEST_F(ScriptedPeersTest, AChatterTypesBeforeEachVariedLineAndTheSameSeedRepeatsHisEvening) {
  auto hana = performerOnAir();
  std::vector<std::vector<std::string>> evenings;
  for (std::uint32_t seed : {7u, 7u, 8u}) {
    RoomWatcher watcher(loop_, *network_);
    auto script = memberScript("taro", svc::peers::MemberRole::Chatter, 8);
    script.seed = seed;
    script.lineJitterMs = 5'000;
    script.stampEvery = 0;
    svc::peers::ScriptedMember taro(loop_, *network_, *client_, script, log());
    bool ended = false;
    taro.onEnded = [&] { ended = true; };
    // The loop's clock runs on from round to round, so line times are taken relative to this
    // start; otherwise two equal evenings would differ.
    const rt::TimeMs from = loop_.now();
    taro.start();
    // With 5 s of jitter on a 15 s gap, a turn takes at most 20 s, so the eighth line has come by
    // 160 s.
    loop_.advance(8 * 20'000 + 1'000);
    ASSERT_TRUE(ended);
    std::vector<std::string> lines;
    for (const auto& line : watcher.of("writeSup"))
      if (line.find("たろう|") != std::string::npos) lines.push_back(std::to_string(std::stoll(line) - from) + line.substr(line.find(' ')));
    // stoll reads the leading time and stops at the space, and the rest of each entry is kept
    // unchanged. The count guards the indexing below.
    ASSERT_EQ(lines.size(), 8u);
    // Each line comes 1.5 s after his typing notice, and the notice ends with it.
    const auto typing = watcher.of("changeInputStatus");
    // Two notices for each of the eight lines, on and off: entry 2i starts the typing and entry 2i
    // + 1 ends it.
    ASSERT_EQ(typing.size(), 16u);
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(std::stoll(typing[2 * i]) + 1'500, std::stoll(typing[2 * i + 1]));
    std::set<std::string> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Cuts from the bar on, leaving only the text, so that differing times cannot make two equal
      // lines look different.
      texts.insert(lines[i].substr(lines[i].find('|')));
      if (i > 0) {
        EXPECT_NE(lines[i].substr(lines[i].find('|')), lines[i - 1].substr(lines[i - 1].find('|')));
      }
    }
    EXPECT_GE(texts.size(), 4u) << "varied lines";
    evenings.push_back(lines);
    // Runs what the end of the evening left posted while this round's watcher and member still
    // exist.
    loop_.runPending();
  }
  EXPECT_EQ(evenings[0], evenings[1]) << "the same seed, the same lines at the same times";
  EXPECT_NE(evenings[0], evenings[2]);
}

TEST_F(ScriptedPeersTest, AShorterGapSetsTheRoomsPaceEachGapWithinTwoFifthsOfIt) {
  // The jitter is two fifths of the gap: 15,000 gives 6,000, and the 2,500 used below gives 1,000.
  const auto usual = svc::peers::memberPace(15'000);
  EXPECT_EQ(usual.everyMs, 15'000);
  EXPECT_EQ(usual.jitterMs, 6'000) << "the default evening's pace";
  auto hana = performerOnAir();
  RoomWatcher watcher(loop_, *network_);
  const auto pace = svc::peers::memberPace(2'500);
  std::vector<std::unique_ptr<svc::peers::ScriptedMember>> members;
  for (const char* id : {"taro", "jiro", "kuro"}) {
    // The shortest gap is 1.5 s, so a minute holds at most 40 turns; with 1000 allowed, nobody
    // leaves while the lines are being counted.
    auto script = memberScript(id, svc::peers::MemberRole::Chatter, 1000);
    script.lineEveryMs = pace.everyMs;
    script.lineJitterMs = pace.jitterMs;
    members.push_back(std::make_unique<svc::peers::ScriptedMember>(loop_, *network_, *client_, script, log()));
    members.back()->start();
  }
  loop_.runPending();
  for (const auto& m : members) ASSERT_TRUE(m->inRoom());
  loop_.advance(60'000);

  std::size_t lines = 0;
  // The bar directly after the handle picks the lines he sent himself. Her answers may contain his
  // name too, but there さん follows it.
  for (const char* handle : {"たろう|", "じろう|", "くろ|"}) {
    std::vector<long long> at;
    for (const auto& line : watcher.of("writeSup"))
      if (line.find(handle) != std::string::npos) at.push_back(std::stoll(line));
    // With fewer than two lines the loop below would compare nothing and pass.
    ASSERT_GE(at.size(), 2u) << handle;
    for (std::size_t i = 1; i < at.size(); ++i) {
      // The bounds are 2,500 less and plus the jitter of 1,000.
      EXPECT_GE(at[i] - at[i - 1], 1'500) << handle << " line " << i;
      EXPECT_LE(at[i] - at[i - 1], 3'500) << handle << " line " << i;
    }
    lines += at.size();
  }
  // Three members, a line each 2.5 s on average: 72 lines in the minute, give or take.
  EXPECT_GE(lines, 66u);
  // 60,000 / 2,500 is 24 lines a member, so 72 for three; the bounds allow 6 either way.
  EXPECT_LE(lines, 78u);
  int counted = 0;
  for (const auto& m : members) counted += m->chatLinesSent();
  EXPECT_EQ(static_cast<std::size_t>(counted), lines) << "their own count of lines and stamps";
}

// He enters at once and has a turn each 15 s: requests at 15 and 30 s, joining the party at 45 s,
// and his first chat line at 60 s, with 2 s left for her answer.
TEST_F(ScriptedPeersTest, APeeperRegistersAsPeepingAsksTwiceThenJoinsThePartyAndChats) {
  auto hana = performerOnAir();
  svc::peers::ScriptedMember jiro(loop_, *network_, *client_, memberScript("jiro", svc::peers::MemberRole::Peeper), log());
  jiro.start();
  loop_.advance(1'000);
  ASSERT_TRUE(jiro.inRoom());
  EXPECT_TRUE(jiro.peeping());
  ASSERT_NE(room(), nullptr);
  const auto& slot = room()->data()["memberIsPeep"];
  // The slot is keyed by his member code. The default is the opposite of what is expected, here
  // and in the later check after he joins, so a missing entry fails instead of passing unnoticed.
  EXPECT_TRUE(slot["2002"].asBool(false));
  EXPECT_EQ(slot["2002_no"].asInt(0), 1);
  EXPECT_EQ(slot["no"].asInt(0), 1);
  // Taken after he has entered and before his first turn, so the comparison covers just his two
  // requests.
  const auto points = state_->performer(101)->points;
  loop_.advance(2 * 15'000);
  EXPECT_EQ(state_->performer(101)->points, points) << "a peeper's requests are free";
  EXPECT_TRUE(jiro.peeping());
  loop_.advance(15'000);
  EXPECT_FALSE(jiro.peeping()) << "joined the party on his third turn";
  EXPECT_FALSE(room()->data()["memberIsPeep"]["2002"].asBool(true));
  loop_.advance(15'000 + 2'000);
  ASSERT_FALSE(jiro.heard().empty());
  EXPECT_NE(jiro.heard().back().find("じろうさん"), std::string::npos) << "she answers his line";
}

// One role with its number of turns and what the performer should have earned when they are over.
struct PaidTurns {
  svc::peers::MemberRole role;
  int turns;
  std::int64_t performerGains;  // a whisper pays her 100, the present 100
};

// Adds the parameter to the shared fixture, so each role gets a fresh service and starts from the
// seeded points.
class ScriptedPeersPaid : public ScriptedPeersTest, public ::testing::WithParamInterface<PaidTurns> {};

TEST_P(ScriptedPeersPaid, WhispersAndPresentsReachHer) {
  auto hana = performerOnAir();
  RoomWatcher watcher(loop_, *network_);
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, memberScript("taro", GetParam().role, GetParam().turns),
                                  log());
  const auto before = state_->performer(101)->points;
  taro.start();
  // The last turn falls exactly at turns times 15 s; the extra second lets it reach her and be
  // booked.
  loop_.advance(GetParam().turns * 15'000 + 1'000);
  EXPECT_EQ(state_->performer(101)->points - before, GetParam().performerGains);
  if (GetParam().role == svc::peers::MemberRole::Giver) {
    bool stamp = false;
    // A stamp travels as an ordinary writeSup whose text starts with a marker, so it must follow
    // the bar after his handle directly.
    for (const auto& line : watcher.of("writeSup")) stamp = stamp || line.find("たろう|*stamp*ct01_") != std::string::npos;
    EXPECT_TRUE(stamp);
  }
}

// Of four turns the whisperer spends two on whispers, 2 x 100, and the giver one on the present,
// 100. The chatter's row shows that plain lines pay nothing.
INSTANTIATE_TEST_SUITE_P(Roles, ScriptedPeersPaid,
                         ::testing::Values(PaidTurns{svc::peers::MemberRole::Whisperer, 4, 200},
                                           PaidTurns{svc::peers::MemberRole::Giver, 4, 100},
                                           PaidTurns{svc::peers::MemberRole::Chatter, 4, 0}));

// Jiro's turns fall at 15, 30 and 45 s. The two-shot starts at 30 s, his last turn passes during
// it, she ends it at 60 s, and he leaves on the turn after that.
TEST_F(ScriptedPeersTest, TheMainMemberAsksForATwoShotPublishesAndTheOtherComesBackAfterIt) {
  auto hana = performerOnAir();
  svc::peers::ScriptedMember jiro(loop_, *network_, *client_, memberScript("jiro", svc::peers::MemberRole::TwoShot, 3),
                                  log());
  bool jiroEnded = false;
  jiro.onEnded = [&] { jiroEnded = true; };
  auto taroScript = memberScript("taro", svc::peers::MemberRole::Chatter, 8);
  // Three seconds behind jiro, so that jiro is first in the room and therefore its main member.
  taroScript.enterAfterMs = 3'000;
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, taroScript, log());
  jiro.start();
  taro.start();
  loop_.advance(5'000);
  ASSERT_TRUE(jiro.inRoom());
  ASSERT_TRUE(taro.inRoom());
  loop_.advance(25'000 + 1'000);  // his second turn: he is the main member and asks
  ASSERT_TRUE(jiro.inTwoShot());
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Shot);
  // A member publishes under his own code, here jiro's 2002.
  auto* own = server_->liveStream("pelm", "2002");
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(own->published());
  EXPECT_FALSE(taro.inRoom()) << "sent out for the two-shot";
  EXPECT_TRUE(loggedLine("comes back later"));
  loop_.advance(15'000);
  EXPECT_TRUE(jiro.inTwoShot()) << "past his last turn he stays in his two-shot";
  loop_.advance(15'000 + 6'000);  // she ends it after 30 s; taro looks again every 5 s
  EXPECT_FALSE(jiro.inTwoShot());
  EXPECT_TRUE(taro.inRoom()) << "back in the party";
  loop_.advance(15'000);
  EXPECT_TRUE(jiroEnded) << "and then he leaves";
}

// The performer's demo: a short visitor who brings a present, then a member who comes in
// after him, becomes the main member when the visitor leaves, asks for his two-shot and
// later asks her to end it.
TEST_F(ScriptedPeersTest, AfterTheVisitorsPresentAndLeavingTheNextComerAsksForATwoShotAndToEndIt) {
  auto giverScript = memberScript("taro", svc::peers::MemberRole::Giver, 4);
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, giverScript, log());
  // Twelve turns are far more than the test runs through, so jiro does not leave by running out of
  // them.
  auto askerScript = memberScript("jiro", svc::peers::MemberRole::TwoShot, 12);
  // The delay counts from the moment he sees her on air, not from start(): 15 s + 8 s puts him in
  // the room at 23 s, with turns at 38, 53, 68 and 83 s.
  askerScript.enterAfterMs = 8'000;
  svc::peers::ScriptedMember jiro(loop_, *network_, *client_, askerScript, log());
  taro.start();
  jiro.start();
  loop_.advance(12'000);  // both look every 5 s while she is not on air
  auto hana = performerOnAir();
  RoomWatcher watcher(loop_, *network_);
  const auto before = state_->performer(101)->points;

  loop_.advance(8'000);  // t = 20 s: both saw her on air at 15 s; only the first came in
  EXPECT_TRUE(taro.inRoom());
  EXPECT_FALSE(jiro.inRoom());
  loop_.advance(4'000);  // 8 s after he saw her
  ASSERT_TRUE(jiro.inRoom());

  loop_.advance(37'000);  // t = 61 s: taro's third turn, his present
  EXPECT_EQ(state_->performer(101)->points - before, 100);
  EXPECT_FALSE(jiro.inTwoShot()) << "taro, there first, is the main member";
  loop_.advance(15'000);  // t = 76 s: his fourth and last turn, then he leaves
  EXPECT_FALSE(taro.inRoom());
  EXPECT_FALSE(jiro.inTwoShot());
  loop_.advance(8'000);  // t = 84 s: jiro's next turn, now the main member
  ASSERT_TRUE(jiro.inTwoShot());
  EXPECT_TRUE(watcher.of("send2shotDestory").empty());

  loop_.advance(18'000);  // 19 s into it
  EXPECT_TRUE(jiro.inTwoShot());
  loop_.advance(2'000);  // 20 s: he asks, and she ends it at once (not at her own 30 s)
  EXPECT_FALSE(jiro.inTwoShot());
  // Exactly one notice: his request and her own 30 s limit must not both announce the end.
  ASSERT_EQ(watcher.of("send2shotDestory").size(), 1u);
  EXPECT_TRUE(jiro.inRoom()) << "back in the party";
}

// A spec and what parsing it should give. For a refused spec the role and turns are placeholders
// that the test does not look at.
struct CastCase {
  const char* spec;
  bool ok;
  svc::peers::MemberRole role;
  std::optional<int> turns;
};

class MemberCastNamed : public ::testing::TestWithParam<CastCase> {};

// A refused spec must carry a message, and the test returns there because the result then holds no
// cast to read.
TEST_P(MemberCastNamed, ReadsIdRoleAndTurnsOrSaysWhatIsWrong) {
  const auto cast = svc::peers::parseMemberCast(GetParam().spec);
  ASSERT_EQ(cast.ok(), GetParam().ok) << GetParam().spec;
  if (!cast) {
    EXPECT_FALSE(cast.error().message.empty());
    return;
  }
  EXPECT_EQ(cast->id, "ren");
  EXPECT_EQ(cast->role, GetParam().role);
  // Compares optionals, so a spec without a count must give nullopt and not some default number.
  EXPECT_EQ(cast->turns, GetParam().turns);
}

using R = svc::peers::MemberRole;
// The accepted range is 1 to 1000, tested at 1000 and just outside it at 0 and 1001. The other
// refusals are a negative, an empty and an overflowing count, an unknown role, an empty id and a
// fourth part.
INSTANTIATE_TEST_SUITE_P(Specs, MemberCastNamed,
                         ::testing::Values(CastCase{"ren", true, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver", true, R::Giver, std::nullopt},
                                           CastCase{"ren:twoshot:4", true, R::TwoShot, 4},
                                           CastCase{"ren:giver:1000", true, R::Giver, 1000},
                                           CastCase{"ren:giver:0", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver:1001", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver:-3", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver:", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver:99999999999", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:dancer", false, R::Chatter, std::nullopt},
                                           CastCase{":giver", false, R::Chatter, std::nullopt},
                                           CastCase{"ren:giver:4:5", false, R::Chatter, std::nullopt}));

TEST_F(ScriptedPeersTest, WithPlainRtmpHandedOutBothGoOnItAndARefusedConnectSaysWhy) {
  svc::MediaServerAddress plain;
  plain.allowPlainRtmp = true;
  // Set before anyone starts, because the peers learn the media address from the gateway's
  // answers.
  gateway_->setMediaServer(plain);
  svc::peers::PerformerScript script{"hana", "hana-pass"};
  script.liveMedia = false;
  script.allowPlainRtmp = true;
  svc::peers::ScriptedPerformer hana(loop_, *network_, *client_, *http_, script, log());
  hana.start();
  loop_.runPending();
  ASSERT_TRUE(hana.onAir());
  EXPECT_FALSE(network_->opened.back().tls);
  // 1935 is the standard RTMP port.
  EXPECT_EQ(network_->opened.back().port, 1935);
  auto member = memberScript("taro", svc::peers::MemberRole::Chatter);
  member.allowPlainRtmp = true;
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, member, log());
  taro.start();
  loop_.advance(1'000);
  ASSERT_TRUE(taro.inRoom());
  EXPECT_TRUE(network_->opened.back().tls) << "the status result says useSSL";

  // Switched on only now, when hana and taro already have their connections, so it meets jiro's
  // new one.
  network_->refuse = true;
  svc::peers::ScriptedMember jiro(loop_, *network_, *client_, memberScript("jiro", svc::peers::MemberRole::Chatter), log());
  jiro.start();
  loop_.advance(1'000);
  EXPECT_TRUE(loggedLine("connect refused: connection refused")) << logged_.back();
}

TEST_F(ScriptedPeersTest, TheRoomSurvivesEveryHostileStepAndRelaysTheRest) {
  auto hana = performerOnAir();
  RoomWatcher watcher(loop_, *network_);
  // Forty turns of 15 s keep taro in the room for ten minutes, well past the hostile member's
  // steps, so his presence afterwards means he was not thrown out.
  svc::peers::ScriptedMember taro(loop_, *network_, *client_, memberScript("taro", svc::peers::MemberRole::Chatter, 40),
                                  log());
  taro.start();
  loop_.advance(1'000);
  // One turn for each step, so the script ends just when the list has been gone through. A step
  // added to hostileSteps() lengthens the run by itself.
  auto script = memberScript("kuro", svc::peers::MemberRole::Hostile, static_cast<int>(svc::peers::hostileSteps().size()));
  script.lineEveryMs = 2'000;
  svc::peers::ScriptedMember kuro(loop_, *network_, *client_, script, log());
  bool ended = false;
  kuro.onEnded = [&] { ended = true; };
  kuro.start();
  loop_.advance(static_cast<rt::TimeMs>(svc::peers::hostileSteps().size()) * 2'000 + 1'000);
  ASSERT_TRUE(ended);
  for (const auto& step : svc::peers::hostileSteps())
    EXPECT_TRUE(loggedLine(std::string("hostile step ") + step.name + ": ")) << step.name;
  // Each step logs how many messages it sent; a zero would mean it had nothing to act on and so
  // tested nothing.
  EXPECT_FALSE(loggedLine(": 0 sent")) << "every step found its target";
  // Still on air, the other member still there, no two-shot nobody asked for.
  EXPECT_TRUE(hana->onAir());
  EXPECT_TRUE(taro.inRoom());
  EXPECT_TRUE(watcher.connected());
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Chat);
  // The slot limit must hold whatever was written to the shared object during the steps.
  EXPECT_LE(room()->data().size(), rt::rtmp::limits::kMaxSharedObjectSlots);
  // Relayed as any client's messages are: the forged answer and the ratios reached the room.
  EXPECT_EQ(watcher.of("ask2shotResponse").size(), 1u) << "for taro, whom the hostile member saw register";
  EXPECT_FALSE(watcher.of("sendRatio").empty());
  bool longLine = false;
  for (const auto& line : watcher.of("writeSup")) longLine = longLine || line.size() > svc::peers::kHostileLongLineBytes;
  EXPECT_TRUE(longLine);
  // And a later line of hers still reaches him.
  const std::size_t heard = taro.heard().size();
  // Longer than taro's 15 s gap, so at least one more of his turns falls in it, with time for her
  // to answer.
  loop_.advance(20'000);
  EXPECT_GT(taro.heard().size(), heard);
}

}  // namespace
