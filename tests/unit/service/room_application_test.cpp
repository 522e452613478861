// The room application behind the engine's server role, driven by the engine's own client
// over an in-memory network on a virtual clock.

#include "service/media/room_application.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime/core/virtual_loop.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"
#include "service/state/seed.h"
#include "seeded_state.h"
#include "tests/support/temp_folder.h"
#include "tests/unit/rtmp/loopback_network.h"

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

// The balances set up the cases: taro can pay for everything tried, jiro's 70 covers one minute at
// 60 but no whisper at 100, saburo has nothing, and shiro has no points but one free minute.
constexpr const char* kSeed = R"({
  "performers": [{"code": 101, "id": "hana", "password": "hana-pass", "handle": "はな", "status": 0},
                 {"code": 102, "id": "yuki", "password": "yuki-pass", "handle": "ゆき", "status": 0}],
  "members": [{"code": 2001, "id": "taro", "password": "taro-pass", "handle": "たろう", "points": 1000},
              {"code": 2002, "id": "jiro", "password": "jiro-pass", "handle": "じろう", "points": 70},
              {"code": 2003, "id": "saburo", "password": "saburo-pass", "handle": "さぶろう", "points": 0},
              {"code": 2004, "id": "shiro", "password": "shiro-pass", "handle": "しろう", "points": 0, "freeMinutes": 1}]
})";

// Calls the server makes on a connection. Only names listed here are recorded, so last() returns
// null for a call that is missing from the list, just as for one that never came.
const char* kCallbacks[] = {"registerUserInfo", "whisper", "getout", "establish2shot", "destory2shot", "updatePoint",
                            "updatePointFreeTime", "ask2shot", "message", "updateMemberList", "changePeepingToChat",
                            "uptime2shot", "updatePeeperCount", "reloadMainMemberCode"};
// Messages that arrive through the room's shared object instead; they are kept apart from the
// connection's calls, so a test can tell which way something was sent.
const char* kRoomMessages[] = {"writeSup",     "writeLogin",  "writeLogout",     "adminGetout",
                               "write",        "writeGiriNew", "getMainMemberCode", "chime"};

// One simulated app: its connection and a log of everything the server told it. Handlers hold a
// raw pointer to the Peer, so it must stay at one address; the fixture keeps each in a unique_ptr
// for that.
struct Peer {
  std::unique_ptr<rt::rtmp::NetConnection> connection;
  // Null until registerUserInfo arrives, so it stays null for a refused connection.
  rt::rtmp::SharedObject* room = nullptr;
  std::vector<std::pair<std::string, Arguments>> calls;     // on the connection
  std::vector<std::pair<std::string, Arguments>> messages;  // on the room's shared object
  std::vector<rt::rtmp::NetStatus> statuses;

  // Searches from the newest entry and returns null if there is none. The pointer leads into the
  // log, which may reallocate when another call arrives, so fetch it again after running the loop.
  const Arguments* last(const std::string& name) const {
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }
  std::size_t count(const std::string& name) const {
    std::size_t n = 0;
    for (const auto& c : calls) n += c.first == name;
    return n;
  }
  const Arguments* lastMessage(const std::string& name) const {
    for (auto it = messages.rbegin(); it != messages.rend(); ++it)
      if (it->first == name) return &it->second;
    return nullptr;
  }
  // Returns the reason given with a rejected connect. An empty string means only that no rejection
  // came, which is also so when the server never answered.
  std::string refusal() const {
    for (const auto& s : statuses)
      if (s.code == "NetConnection.Connect.Rejected") return s.application()["result"].asString();
    return {};
  }
  bool has(const std::string& code) const {
    for (const auto& s : statuses)
      if (s.code == code) return true;
    return false;
  }
};

// Declaration order carries the dependencies: the application uses the loop, state and faults, the
// server uses the application, and the network the server. They are destroyed in the reverse
// order.
class RoomApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, kSeed);
    ASSERT_TRUE(state_);
    svc::RoomSettings settings;
    // The upload address and the 7 seconds are read back from the performer's registration record,
    // and the limit of 3 is reached in MemberRefusals.
    settings.idleUploadBase = "https://127.0.0.1:8443/performer/idle";
    settings.maxMembers = 3;
    settings.idleUploadIntervalSeconds = 7;
    rooms_ = std::make_unique<svc::RoomApplication>(
        loop_, *state_, settings, [this](std::string_view line) { logged_.emplace_back(line); },
        [this] { return now_; }, &faults_);
    // The sockets a listener would register, by connection id, recording what faults do to them.
    for (std::uint64_t id = 1; id <= 32; ++id)
      faults_.attach(id, {.hold = [this, id] { socketActs_.push_back("hold " + std::to_string(id)); },
                          .close = [this, id] { socketActs_.push_back("close " + std::to_string(id)); },
                          .writeRaw = [this, id](std::string_view) { socketActs_.push_back("raw " + std::to_string(id)); }});
    // The application and the server need each other: the server is built on the application,
    // which is then given the server. Both steps come before the network can bring in a
    // connection.
    server_ = std::make_unique<rt::rtmp::MediaServer>(loop_, *rooms_);
    rooms_->attach(*server_);
    network_ = std::make_unique<rtmp_test::LoopbackNetwork>(loop_, *server_);
  }
  void TearDown() override {
    // Clients go first and the loop then runs, so their disconnects are handled while the server
    // and rooms still exist.
    peers_.clear();
    loop_.runPending();
  }

  // Connects one client and runs the loop until the handshake, and the registration if accepted,
  // are through. The returned reference stays valid as more peers are added, because only the
  // unique_ptr moves.
  Peer& connect(Arguments args) {
    auto peer = std::make_unique<Peer>();
    Peer* p = peer.get();
    p->connection = std::make_unique<rt::rtmp::NetConnection>(loop_, *network_);
    // Handlers are set before connect() so that no early status or call is missed.
    p->connection->onStatus = [p](const rt::rtmp::NetStatus& s) { p->statuses.push_back(s); };
    for (const char* name : kCallbacks)
      p->connection->client().on(name, [p, name](const Arguments& a) { p->calls.emplace_back(name, a); });
    // Like the app: join the room's shared object once registered.
    p->connection->client().on("registerUserInfo", [this, p](const Arguments& a) {
      p->calls.emplace_back("registerUserInfo", a);
      // The shared object is named after the room code, so performer 101's room is "101".
      p->room = p->connection->sharedObject(std::to_string(a[0]["roomCode"].asInt()));
      for (const char* name : kRoomMessages)
        p->room->client().on(name, [p, name](const Arguments& m) { p->messages.emplace_back(name, m); });
      // Joining comes after the handlers are in place, so the first broadcasts are recorded too.
      p->room->connect();
    });
    // True only means the attempt has started; a refusal arrives later as a status.
    EXPECT_TRUE(p->connection->connect("rtmp://127.0.0.1/pelm", std::move(args)));
    loop_.runPending();
    peers_.push_back(std::move(peer));
    return *p;
  }
  // Connects in the performer role, the 0 in third place where a member sends 1. She enters
  // hidden, as isStealth is true, and members are refused with ng-offline until changeStealth
  // makes her visible. Pass visible = false to keep her hidden.
  Peer& performer(const char* id = "hana", const char* pass = "hana-pass", bool visible = true) {
    Peer& p = connect(rt::rtmp::args(16605, 0, 0, id, pass,
                                     Value::ecmaArray({{"FCS", Value("127.0.0.1")}, {"suffixId", Value("")},
                                                       {"is_smartphone", Value(true)}, {"isStealth", Value(true)},
                                                       {"isSendMail", Value(false)}})));
    // A refused connection has no room, so changeStealth is sent only after a registration.
    if (visible && p.last("registerUserInfo")) {
      p.connection->call("changeStealth", {}, false);
      loop_.runPending();
    }
    return p;
  }
  // The second argument names the performer whose room he wants, and peeping chooses the cheaper
  // watching role over the party.
  Peer& member(const char* id, const char* pass, int performerCode = 101, bool peeping = false) {
    return connect(rt::rtmp::args(16605, performerCode, 1, id, pass,
                                  Value::object({{"peeping", Value(peeping)}, {"FCS", Value("127.0.0.1")},
                                                 {"suffixId", Value("")}, {"is_smartphone", Value(true)},
                                                 {"hascamera", Value(true)}})));
  }

  testing_support::TempFolder dir_;
  rt::VirtualLoop loop_;
  std::unique_ptr<svc::ServiceState> state_;
  svc::FaultPlan plan_;
  // Built on plan_, so plan_ must be declared first; tests set faults in the plan and the
  // application meets them through this object.
  svc::MediaFaults faults_{plan_};
  // Entries are an action and a connection id, such as "close 5". The actions are only written
  // down, so the connection itself stays up.
  std::vector<std::string> socketActs_;
  std::unique_ptr<svc::RoomApplication> rooms_;
  std::unique_ptr<rt::rtmp::MediaServer> server_;
  std::unique_ptr<rtmp_test::LoopbackNetwork> network_;
  std::vector<std::unique_ptr<Peer>> peers_;
  std::vector<std::string> logged_;
  // Wall-clock seconds, separate from the loop: loop_.advance() fires timers but does not move
  // this value.
  std::int64_t now_ = 1'700'000'000;
};

TEST_F(RoomApplicationTest, RegistrationRecordsCarryEveryFieldEachRoleReads) {
  Peer& hana = performer();
  ASSERT_TRUE(hana.has("NetConnection.Connect.Success"));
  // The reference points into hana's log, so it is used up before the next peer connects and adds
  // calls to it.
  const Value& p = (*hana.last("registerUserInfo"))[0];
  EXPECT_EQ(p["handle"].asString(), "はな");
  EXPECT_EQ(p["code"].asInt(), 101);
  EXPECT_EQ(p["roomCode"].asInt(), 101);  // also her stream's name, which members play
  EXPECT_TRUE(p["point"].isNumber());
  EXPECT_EQ(p["roomUpdateInterval"].asInt(), 60);
  EXPECT_TRUE(p["isForceTwoShot"].isBoolean());
  EXPECT_EQ(p["idleImageUploadURL"].asString(), "https://127.0.0.1:8443/performer/idle");
  EXPECT_EQ(p["idleImageUploadScale"].asInt(), 50);
  EXPECT_EQ(p["idleImageUploadInterval"].asInt(), 7);  // the room setting
  EXPECT_TRUE(p["enableForceLogoutWithoutPeeping"].isBoolean());
  EXPECT_TRUE(p["logoutRedirectURL"].isString());
  // A visible performer with no members is Idle; the first member's entry below turns the status
  // to Chat.
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Idle);

  Peer& taro = member("taro", "taro-pass");
  const Value& m = (*taro.last("registerUserInfo"))[0];
  EXPECT_EQ(m["handle"].asString(), "たろう");
  EXPECT_EQ(m["code"].asInt(), 2001);
  EXPECT_EQ(m["roomCode"].asInt(), 101);
  EXPECT_EQ(m["point"].asInt(), 1000);
  EXPECT_EQ(m["freeTime"].asInt(), 0);
  EXPECT_FALSE(m["isPeepingLogin"].asBool(true));
  EXPECT_FALSE(m["loginCode"].asString().empty());
  for (const char* field : {"flashChipPoint1", "flashChipPoint2", "flashChipPoint3"}) EXPECT_GT(m[field].asInt(), 0);
  for (const char* field : {"flashChipMessage1", "flashChipMessage2", "flashChipMessage3"})
    EXPECT_FALSE(m[field].asString().empty());
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Chat);
  // The performer hears of the member, and the room of his entry.
  ASSERT_NE(hana.last("updateMemberList"), nullptr);
  // The list is an object with the member code as text for its key and the handle for its value.
  EXPECT_EQ((*hana.last("updateMemberList"))[0]["2001"].asString(), "たろう");
  ASSERT_NE(hana.lastMessage("writeLogin"), nullptr);
  EXPECT_EQ((*hana.lastMessage("writeLogin"))[1].asInt(), 2001);
  // The text says first login and no purchases; the next test covers a returning buyer.
  EXPECT_EQ((*hana.lastMessage("writeLogin"))[3].asString(), "初ログイン/購入:無");
}

TEST_F(RoomApplicationTest, TheEntryLineTellsThePreviousVisitAndPurchases) {
  Peer& hana = performer();
  // He has to leave before his second visit, since a second connection of a member still inside is
  // refused.
  member("taro", "taro-pass").connection->call("logout", {}, 1);
  loop_.runPending();
  loop_.runPending();
  // A settled purchase is what turns the last part of the line from 無 to 有.
  ASSERT_TRUE(state_->settle(2001, "GPA.9", "zoravel_point_356pts", 356, now_));
  now_ += 3600;
  member("taro", "taro-pass");
  const std::string info = (*hana.lastMessage("writeLogin"))[3].asString();
  // "前回:" and the date and time, which the performer's app cuts at ten characters.
  ASSERT_EQ(info.rfind("前回:", 0), 0u) << info;
  // substr() gives fewer than 16 bytes if the text ends early, so this proves there is room for a
  // date and time such as 2023/11/14 22:13.
  EXPECT_EQ(info.substr(std::string("前回:").size(), 16).size(), 16u);
  // The fifth byte after the prefix must be a slash, so the date opens with a four-digit year. The
  // prefix is measured in bytes, as its Japanese characters take three each.
  EXPECT_EQ(info.substr(std::string("前回:").size() + 4, 1), "/");
  EXPECT_NE(info.find("/購入:有"), std::string::npos) << info;
}

TEST_F(RoomApplicationTest, RefusalCodesPerSituation) {
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng-offline");  // no performer yet
  performer("hana", "hana-pass", false);
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng-offline");  // on a break: hidden
  // The password is checked before the room: her room exists already, yet the answer is about the
  // user.
  EXPECT_EQ(performer("hana", "wrong").refusal(), "ng-user");
  EXPECT_EQ(performer("hana", "hana-pass").refusal(), "ng-room_already_exists");
  // Another performer opens a room of her own, so hana's does not stand in the way.
  EXPECT_EQ(performer("yuki", "yuki-pass").refusal(), "");
}

TEST_F(RoomApplicationTest, ASilentRoomConnectionIsTakenOverAfterThreeMissedKeepAlives) {
  Peer& first = performer();
  loop_.advance(60'000);
  // Any call counts as a sign of life; this one restarts the count at 60 seconds.
  first.connection->call("updateRoom", {});
  loop_.runPending();
  loop_.advance(150'000);  // 2.5 intervals since her last call: still hers
  EXPECT_EQ(performer().refusal(), "ng-room_already_exists");
  // 150 and 40 make 190 seconds, past three intervals of 60. The refused attempt in between did
  // not count as activity of the first connection.
  loop_.advance(40'000);  // more than three intervals of silence
  Peer& second = performer();
  EXPECT_EQ(second.refusal(), "");
  EXPECT_NE(second.last("registerUserInfo"), nullptr);
  // The old connection learns of its end through the loop, so pending work runs before the check.
  loop_.runPending();
  EXPECT_TRUE(first.has("NetConnection.Connect.Closed"));
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "");  // the room works on the new connection
}

TEST_F(RoomApplicationTest, ASilentMemberConnectionIsReplacedByHisNewOne) {
  performer();
  Peer& first = member("taro", "taro-pass");
  loop_.advance(60'000);
  // His silence is counted from this call: 170 seconds is still under the limit of 180, and 20
  // more make 190.
  first.connection->call("reloadPoint", {}, 101, 2001);
  loop_.runPending();
  loop_.advance(170'000);
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng-user_already_exists");
  loop_.advance(20'000);  // over three minutes without a call
  // By now 250 seconds have passed and four minutes at 60 have been charged, 240 of his 1000
  // points, so lack of points plays no part in the result.
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "");
  loop_.runPending();
  EXPECT_NE(first.last("getout"), nullptr);
}

TEST_F(RoomApplicationTest, MemberRefusals) {
  performer();
  EXPECT_EQ(member("taro", "wrong").refusal(), "ng-user");
  EXPECT_EQ(member("saburo", "saburo-pass").refusal(), "ng-point");
  EXPECT_EQ(member("shiro", "shiro-pass").refusal(), "");  // a free minute is enough
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "");
  // The second connection is refused while the first is active, and it takes no seat.
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng-user_already_exists");
  EXPECT_EQ(member("jiro", "jiro-pass").refusal(), "");
  ASSERT_TRUE(state_->createMember("goro", "ごろう", "goro-pass"));
  // shiro, taro and jiro hold the three seats.
  EXPECT_EQ(member("goro", "goro-pass").refusal(), "ng-maxlogin");  // three is the limit here
  ASSERT_TRUE(state_->setMemberBanned(2003, true));
  // The ban is answered first, although the room is full and he has no points either.
  EXPECT_EQ(member("saburo", "saburo-pass").refusal(), "ng-login");
  // A wrong owner, here 1 instead of 16605, gets the bare code even with a good login.
  EXPECT_EQ(connect(rt::rtmp::args(1, 101, 1, "taro", "taro-pass")).refusal(), "ng");
}

TEST_F(RoomApplicationTest, ChatLinesWhispersAndATwoShot) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  Peer& jiro = member("jiro", "jiro-pass");
  ASSERT_TRUE(taro.room && hana.room && jiro.room);

  // A chat line goes to every client of the room through the shared object.
  taro.room->send("writeSup", "たろう", "こんにちは", "#009F9F", 0, 16);
  loop_.runPending();
  // The sender is in the list too: his own line comes back to him through the shared object.
  for (Peer* p : {&hana, &taro, &jiro}) {
    ASSERT_NE(p->lastMessage("writeSup"), nullptr);
    EXPECT_EQ((*p->lastMessage("writeSup"))[1].asString(), "こんにちは");
  }

  // A whisper reaches only the performer, keyed by the member code, and its sender.
  taro.connection->call("whisper", {}, "たろう(非公開)", "ないしょ", "#009F9F", 101);
  loop_.runPending();
  ASSERT_NE(hana.last("whisper"), nullptr);
  EXPECT_EQ((*hana.last("whisper"))[0].asString(), "2001");
  EXPECT_EQ((*hana.last("whisper"))[2].asString(), "ないしょ");
  EXPECT_NE(taro.last("whisper"), nullptr);
  EXPECT_EQ(jiro.last("whisper"), nullptr);
  EXPECT_EQ(state_->member(2001)->points, 900);  // paid to the performer
  EXPECT_EQ(state_->performer(101)->points, 100);
  // Without the points the whisper does not go out.
  jiro.connection->call("whisper", {}, "じろう(非公開)", "ないしょ", "#009F9F", 101);
  loop_.runPending();
  // The latest whisper she has is still taro's, so jiro's was never passed on: his 70 points do
  // not cover the 100.
  EXPECT_EQ((*hana.last("whisper"))[0].asString(), "2001");
  EXPECT_EQ((*jiro.last("message"))[0].asString(), "ポイントが足りません");

  // Two-shot: request, acceptance, the others sent out, the end.
  taro.connection->call("ask2shot", {}, true);
  loop_.runPending();
  ASSERT_NE(hana.last("ask2shot"), nullptr);
  EXPECT_EQ((*hana.last("ask2shot"))[0].asInt(), 2001);
  hana.connection->call("accept2shot", {}, 2001, false);
  loop_.runPending();
  ASSERT_NE(taro.last("establish2shot"), nullptr);
  // The exact size is checked because his app reads the values by position.
  ASSERT_EQ(taro.last("establish2shot")->size(), 6u);
  EXPECT_EQ((*taro.last("establish2shot"))[5].asInt(), 900);  // the sixth value: his points
  ASSERT_NE(hana.last("establish2shot"), nullptr);
  // Her version of the call carries the member's code in third place, so the two sides receive
  // different arguments.
  EXPECT_EQ((*hana.last("establish2shot"))[2].asInt(), 2001);
  ASSERT_NE(jiro.last("getout"), nullptr);
  EXPECT_EQ((*jiro.last("getout"))[2].asInt(), 6);  // SHOT_OUT
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Shot);
  // jiro was sent out to make way for the two-shot, and for as long as it lasts entry is refused
  // with a code of its own.
  EXPECT_EQ(member("jiro", "jiro-pass").refusal(), "ng-shotchat");
  // Both codes have to match: another member of this room, or this member in another room, gives
  // false.
  EXPECT_TRUE(rooms_->inTwoShot(101, 2001));
  EXPECT_FALSE(rooms_->inTwoShot(101, 2002));
  EXPECT_FALSE(rooms_->inTwoShot(102, 2001));

  hana.connection->call("destory2shot", {});
  loop_.runPending();
  EXPECT_NE(taro.last("destory2shot"), nullptr);
  EXPECT_NE(hana.last("destory2shot"), nullptr);
  // The status returns to Chat and not Idle because taro is still in the room.
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Chat);
  EXPECT_FALSE(rooms_->inTwoShot(101, 2001));

  // A refused request is told to the member with the message id his app waits for.
  taro.connection->call("ask2shot", {}, true);
  hana.connection->call("reject2shot", {}, 2001);
  loop_.runPending();
  ASSERT_NE(taro.last("message"), nullptr);
  EXPECT_EQ((*taro.last("message"))[0].asString(), "MSG_2SHOT_REFUSED");
}

TEST_F(RoomApplicationTest, PointsRunningOutEndTheStayWithPointOver) {
  performer();
  Peer& jiro = member("jiro", "jiro-pass");  // 70 points, 60 a minute
  loop_.advance(60'000);
  ASSERT_NE(jiro.last("updatePoint"), nullptr);
  // 70 less 60 leaves 10, which is too little for the next minute.
  EXPECT_EQ((*jiro.last("updatePoint"))[0].asInt(), 10);
  EXPECT_EQ(jiro.last("getout"), nullptr);
  loop_.advance(60'000);
  ASSERT_NE(jiro.last("getout"), nullptr);
  EXPECT_EQ((*jiro.last("getout"))[2].asInt(), 2);  // POINT_OVER
  loop_.runPending();
  EXPECT_TRUE(jiro.has("NetConnection.Connect.Closed"));
  // The last 10 points stay with him: a minute he cannot pay in full is not charged in part.
  EXPECT_EQ(state_->member(2002)->points, 10);

  // A free minute is used first and reported with the minutes left.
  Peer& shiro = member("shiro", "shiro-pass");
  // The first minute uses up the free one and the second finds no points, so he leaves with the
  // same code as jiro.
  loop_.advance(60'000);
  ASSERT_NE(shiro.last("updatePointFreeTime"), nullptr);
  loop_.advance(60'000);
  ASSERT_NE(shiro.last("getout"), nullptr);
  EXPECT_EQ((*shiro.last("getout"))[2].asInt(), 2);
}

TEST_F(RoomApplicationTest, ReloadPointAndPresents) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  taro.connection->call("transChipPoint", {}, 101, 2001, 300, "応援しています！");
  loop_.runPending();
  // The 300 moves from one balance to the other: 1000 - 300 = 700 for him and 300 for her. The
  // loop's time does not advance, so no minute is charged in between.
  EXPECT_EQ(state_->member(2001)->points, 700);
  EXPECT_EQ(state_->performer(101)->points, 300);
  EXPECT_EQ((*taro.last("updatePoint"))[0].asInt(), 700);
  EXPECT_EQ((*hana.last("updatePoint"))[0].asInt(), 300);
  ASSERT_NE(hana.lastMessage("writeGiriNew"), nullptr);
  taro.connection->call("transChipPoint", {}, 101, 2001, 5000, "多すぎ");
  taro.connection->call("reloadPoint", {}, 101, 2001);
  loop_.runPending();
  // 5000 is more than the 700 he has, so the whole present is refused, and reloadPoint repeats the
  // unchanged balance.
  EXPECT_EQ(state_->member(2001)->points, 700);
  EXPECT_EQ((*taro.last("updatePoint"))[0].asInt(), 700);
}

TEST_F(RoomApplicationTest, AMembersReportIsKeptAndAMalformedOneIsNot) {
  performer();
  Peer& taro = member("taro", "taro-pass");
  // The performer named is the room's, whatever the member's app sent.
  taro.connection->call("report", {}, 101, 2001, "performer", "someone else");
  taro.connection->call("report", {}, 101, 2001, "member", "じろう");
  // Only "performer" and "member" are accepted as kinds among those tried here.
  for (const char* kind : {"admin", ""}) taro.connection->call("report", {}, 101, 2001, kind, "じろう");
  taro.connection->call("report", {}, 101, 2001, "member", "");
  // A handle of 257 bytes is over the limit, and the next line's bytes are not valid UTF-8.
  taro.connection->call("report", {}, 101, 2001, "member", std::string(257, 'a'));
  taro.connection->call("report", {}, 101, 2001, "member", std::string("\xff\xfe"));
  taro.connection->call("report", {}, 101, 2001, "member");
  loop_.runPending();
  auto reports = state_->reports();
  ASSERT_TRUE(reports) << reports.error().describe();
  // Eight reports were sent and six of them were malformed; the calls return nothing to the test,
  // so the stored list is the only evidence.
  ASSERT_EQ(reports->size(), 2u);
  EXPECT_EQ((*reports)[0].performerCode, 101);
  EXPECT_EQ((*reports)[0].memberCode, 2001);
  EXPECT_EQ((*reports)[0].targetKind, "performer");
  // The stored handle is hana's own, not the "someone else" that was sent.
  EXPECT_EQ((*reports)[0].targetHandle, "はな");
  EXPECT_EQ((*reports)[1].targetKind, "member");
  EXPECT_EQ((*reports)[1].targetHandle, "じろう");
}

TEST_F(RoomApplicationTest, AdministratorEnds) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  Peer& jiro = member("jiro", "jiro-pass");
  EXPECT_TRUE(rooms_->sendSystemMessage(101, "まもなくメンテナンスです"));
  loop_.runPending();
  ASSERT_NE(taro.lastMessage("write"), nullptr);
  EXPECT_EQ((*taro.lastMessage("write"))[0].asString(), "事務局");
  EXPECT_EQ(taro.lastMessage("writeSup"), nullptr) << "the notice once";

  // This ban is kept with the member's own record, so it holds for other rooms too, unlike the
  // performer's ban tested further down.
  EXPECT_TRUE(rooms_->banMember(2002));
  loop_.runPending();
  ASSERT_NE(jiro.last("getout"), nullptr);
  EXPECT_EQ((*jiro.last("getout"))[2].asInt(), 5);  // BAN
  EXPECT_TRUE(state_->member(2002)->banned);

  EXPECT_TRUE(rooms_->ringChime(101));
  loop_.runPending();
  EXPECT_NE(hana.lastMessage("chime"), nullptr);

  EXPECT_TRUE(rooms_->endRoom(101));
  loop_.runPending();
  EXPECT_NE(hana.lastMessage("adminGetout"), nullptr);
  // The notice goes through the shared object, so one message reaches the performer and the
  // members alike.
  EXPECT_NE(taro.lastMessage("adminGetout"), nullptr);
  // With no open room for the code, each of these calls returns false and does nothing else the
  // caller must handle.
  EXPECT_FALSE(rooms_->endRoom(999));
  EXPECT_FALSE(rooms_->sendSystemMessage(999, "x"));
  EXPECT_FALSE(rooms_->ringChime(999));
}

TEST_F(RoomApplicationTest, HerPointsChangedOutsideTheRoomAreToldToHerOnAir) {
  EXPECT_FALSE(rooms_->tellPerformerPoints(101)) << "no room yet";
  Peer& hana = performer();
  // The bonus is granted in the state alone, so the room knows nothing of it until
  // tellPerformerPoints() is called.
  ASSERT_TRUE(state_->setStampCard(101, 10, 20, 0));
  ASSERT_EQ(*state_->claimStampBonus(101, 100, 0), svc::BonusOutcome::Granted);
  EXPECT_TRUE(rooms_->tellPerformerPoints(101));
  loop_.runPending();
  ASSERT_NE(hana.last("updatePoint"), nullptr);
  // Compared with the stored balance instead of a fixed number, so the test does not depend on the
  // size of the bonus.
  EXPECT_EQ((*hana.last("updatePoint"))[0].asInt(), state_->performer(101)->points);
  EXPECT_FALSE(rooms_->tellPerformerPoints(999));
}

TEST_F(RoomApplicationTest, ThePerformersBanSendsAMemberOfHerRoomOutAndKeepsHimOutOfIt) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  // A code that belongs to nobody in her room has no effect and does not stop the ban that
  // follows.
  hana.connection->call("banMember", {}, 2999);  // nobody of her room
  hana.connection->call("banMember", {}, 2001);
  loop_.runPending();
  ASSERT_NE(taro.last("getout"), nullptr);
  EXPECT_EQ((*taro.last("getout"))[2].asInt(), 5);  // BAN
  EXPECT_FALSE(state_->member(2001)->banned) << "only her room is closed to him";
  // He gets the same refusal code as a member banned everywhere, though his record is not marked
  // as banned.
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng-login");
}

// Counts the tags a played stream delivers.
struct TagCounter final : rt::rtmp::MediaSink {
  // Keeps a copy of the payload, so it can be compared after the tag is gone.
  void onMediaTag(const rt::rtmp::FlvTag& tag) override { payloads.emplace_back(tag.payload); }
  std::vector<std::string> payloads;
};

TEST_F(RoomApplicationTest, OnlyTheRoomsOwnStreamsMayBePublished) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  // Declared ahead of the streams whose callbacks write into them, so they outlive those streams.
  std::vector<std::string> hanaStream, taroPlay, taroPublish;
  rt::rtmp::NetStream published(*hana.connection);
  published.onStatus = [&](const rt::rtmp::NetStatus& s) { hanaStream.push_back(s.code); };
  // A performer publishes under her own room code, which is the name members play.
  published.publish("101");
  rt::rtmp::NetStream played(*taro.connection);
  played.onStatus = [&](const rt::rtmp::NetStatus& s) { taroPlay.push_back(s.code); };
  played.play("101");
  rt::rtmp::NetStream own(*taro.connection);
  own.onStatus = [&](const rt::rtmp::NetStatus& s) { taroPublish.push_back(s.code); };
  own.publish("101");  // the room's stream is hers alone
  loop_.runPending();
  EXPECT_NE(std::find(hanaStream.begin(), hanaStream.end(), "NetStream.Publish.Start"), hanaStream.end());
  EXPECT_NE(std::find(taroPlay.begin(), taroPlay.end(), "NetStream.Play.Start"), taroPlay.end());
  EXPECT_NE(std::find(taroPublish.begin(), taroPublish.end(), "NetStream.Publish.BadName"), taroPublish.end());
  // Her sound reaches the member who plays her stream.
  TagCounter taroHears;
  played.setMediaSink(&taroHears);
  const std::string speex = "\xb2speex-frame";
  published.sendTag({rt::rtmp::TagType::Audio, 20, speex});
  loop_.runPending();
  ASSERT_EQ(taroHears.payloads.size(), 1u);
  // The bytes must arrive unchanged: the server passes the audio on without altering it.
  EXPECT_EQ(taroHears.payloads[0], speex);

  // His own code only during his two-shot.
  rt::rtmp::NetStream early(*taro.connection);
  std::vector<std::string> earlyStatus;
  early.onStatus = [&](const rt::rtmp::NetStatus& s) { earlyStatus.push_back(s.code); };
  early.publish("2001");
  loop_.runPending();
  EXPECT_NE(std::find(earlyStatus.begin(), earlyStatus.end(), "NetStream.Publish.BadName"), earlyStatus.end());
  // She may accept without an earlier request; what opens his stream name is the two-shot itself.
  hana.connection->call("accept2shot", {}, 2001, false);
  loop_.runPending();
  rt::rtmp::NetStream partner(*taro.connection);
  std::vector<std::string> partnerStatus;
  partner.onStatus = [&](const rt::rtmp::NetStatus& s) { partnerStatus.push_back(s.code); };
  // The same name that was refused a moment ago is accepted now, so the right to publish is
  // decided at each attempt.
  partner.publish("2001");
  loop_.runPending();
  EXPECT_NE(std::find(partnerStatus.begin(), partnerStatus.end(), "NetStream.Publish.Start"), partnerStatus.end());
  // And his reaches her when she plays his code.
  TagCounter hanaHears;
  rt::rtmp::NetStream hisStream(*hana.connection);
  // The sink is in place before play starts, so the first tag cannot slip by.
  hisStream.setMediaSink(&hanaHears);
  hisStream.play("2001");
  loop_.runPending();
  partner.sendTag({rt::rtmp::TagType::Audio, 20, speex});
  loop_.runPending();
  ASSERT_EQ(hanaHears.payloads.size(), 1u);
  EXPECT_EQ(hanaHears.payloads[0], speex);
  // taroHears was declared after played and is destroyed before it, so the stream must let go of
  // the sink first.
  played.setMediaSink(nullptr);
}

TEST_F(RoomApplicationTest, APeeperWhispersWithItsNumberAndJoinsTheParty) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass", 101, true);
  EXPECT_TRUE((*taro.last("registerUserInfo"))[0]["isPeepingLogin"].asBool());
  EXPECT_EQ((*hana.last("updatePeeperCount"))[0].asInt(), 1);
  // A peeper's handle is marked with a prefix in her list, while the key stays the plain member
  // code.
  EXPECT_EQ((*hana.last("updateMemberList"))[0]["2001"].asString(), "【の】たろう");
  taro.connection->call("whisper", {}, "たろう", "のぞいてます", "#009F9F", 101);
  loop_.runPending();
  ASSERT_NE(hana.last("whisper"), nullptr);
  // The sender is his code, an underscore and his number among the peepers; a party member's
  // whisper carries the code alone.
  EXPECT_EQ((*hana.last("whisper"))[0].asString(), "2001_1");
  loop_.advance(60'000);
  // Only the minute is missing from the balance, so his whisper cost nothing here, unlike the 100
  // a party member pays.
  EXPECT_EQ(state_->member(2001)->points, 1000 - 30);  // the peeping rate

  taro.connection->call("changeChatStatus", {}, 101, 2001, false);
  loop_.runPending();
  ASSERT_NE(taro.last("changePeepingToChat"), nullptr);
  // The new record repeats his current balance, 1000 - 30 = 970, since he changes role without
  // connecting again.
  EXPECT_EQ((*taro.last("changePeepingToChat"))[0]["point"].asInt(), 970);
  // He leaves the peeper count as soon as he joins the party.
  EXPECT_EQ((*hana.last("updatePeeperCount"))[0].asInt(), 0);
  loop_.advance(60'000);
  EXPECT_EQ(state_->member(2001)->points, 970 - 60);  // the party's rate
}

TEST_F(RoomApplicationTest, TheEarliestPartyMemberIsTheMainMemberAndAloneMayAskForATwoShot) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  ASSERT_NE(taro.last("reloadMainMemberCode"), nullptr);
  EXPECT_EQ((*taro.last("reloadMainMemberCode"))[0].asInt(), 2001);
  Peer& jiro = member("jiro", "jiro-pass");
  // jiro is told who the main member is on entering, and it stays taro because he came first.
  EXPECT_EQ((*jiro.last("reloadMainMemberCode"))[0].asInt(), 2001);

  jiro.connection->call("ask2shot", {}, true);  // not the main member
  loop_.runPending();
  // The refusal is given by the room itself, so she never hears of the request.
  EXPECT_EQ(hana.last("ask2shot"), nullptr);
  EXPECT_EQ((*jiro.last("message"))[0].asString(), "MSG_2SHOT_REFUSED");

  taro.connection->call("logout", {}, 1);
  loop_.runPending();
  loop_.runPending();
  // When the main member leaves, those who remain are told through the shared object; on entry the
  // same news comes as a call on the connection.
  ASSERT_NE(jiro.lastMessage("getMainMemberCode"), nullptr);
  EXPECT_EQ((*jiro.lastMessage("getMainMemberCode"))[0].asInt(), 2002);
  jiro.connection->call("ask2shot", {}, true);
  loop_.runPending();
  // The right to ask has passed to jiro, so the request that failed before now reaches her.
  ASSERT_NE(hana.last("ask2shot"), nullptr);
  EXPECT_EQ((*hana.last("ask2shot"))[0].asInt(), 2002);
}

TEST_F(RoomApplicationTest, ThePerformerLeavingEndsHerMembersStay) {
  Peer& hana = performer();
  Peer& taro = member("taro", "taro-pass");
  hana.connection->call("logout", {}, 1);
  loop_.runPending();
  loop_.runPending();
  EXPECT_NE(taro.last("getout"), nullptr);
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Offline);
  // Her room is removed with her, so a later entry finds no leftover seats or status.
  EXPECT_EQ(rooms_->roomCount(), 0u);
}

}  // namespace

namespace {

TEST_F(RoomApplicationTest, InjectedFaultsActAtTheirStageOnTheSideTheyNamed) {
  Peer& hana = performer();
  // Gives the id of the newest connection, so it must be read right after the peer in question
  // connects. SetUp attached recording sockets for ids 1 to 32 only.
  auto lastId = [this] { return std::to_string(network_->lastServerConnection()->id()); };
  ASSERT_TRUE(plan_.set(*svc::parseFault("connect", "500")));
  EXPECT_EQ(member("taro", "taro-pass").refusal(), "ng");
  // Her side's faults are named for her and leave the members' alone, and the other way round.
  ASSERT_TRUE(plan_.set(*svc::parseFault("performer-registration", "garbage")));
  Peer& yuki = performer("yuki", "yuki-pass");
  ASSERT_TRUE(yuki.last("registerUserInfo")) << "a member's connect fault is not hers";
  EXPECT_TRUE((*yuki.last("registerUserInfo"))[0].isString()) << "her record is no object";
  ASSERT_TRUE(plan_.set(*svc::parseFault("performer-connect", "500")));
  // yuki's room is open already, which would normally give ng-room_already_exists; the fault
  // answers before that check.
  EXPECT_EQ(performer("yuki", "yuki-pass").refusal(), "ng");

  ASSERT_TRUE(plan_.set(*svc::parseFault("connect", "silent")));
  Peer& held = member("taro", "taro-pass");
  // refusal() would return an empty string here as well, so the statuses themselves are checked.
  EXPECT_TRUE(held.statuses.empty()) << "no answer to the connect";
  EXPECT_EQ(socketActs_.back(), "hold " + lastId());

  // A leftover connect fault would hold jiro back before he reached the registration stage.
  plan_.clear();
  ASSERT_TRUE(plan_.set(*svc::parseFault("registration", "garbage")));
  Peer& jiro = member("jiro", "jiro-pass");
  EXPECT_TRUE(jiro.has("NetConnection.Connect.Success"));
  ASSERT_TRUE(jiro.last("registerUserInfo"));
  EXPECT_TRUE((*jiro.last("registerUserInfo"))[0].isString()) << "a record that is no object";

  plan_.clear();
  ASSERT_TRUE(plan_.set(*svc::parseFault("join", "close")));
  Peer& shiro = member("shiro", "shiro-pass");
  ASSERT_TRUE(shiro.last("registerUserInfo"));
  // The close is only recorded, so shiro keeps his seat and is counted in the mid-stay strike
  // below.
  EXPECT_EQ(socketActs_.back(), "close " + lastId()) << "joining the room closed his connection";

  plan_.clear();
  ASSERT_TRUE(plan_.set(*svc::parseFault("play", "500")));
  Peer& taro = member("taro", "taro-pass");
  rt::rtmp::NetStream stream(*taro.connection);
  std::vector<std::string> streamStatuses;
  stream.onStatus = [&](const rt::rtmp::NetStatus& s) { streamStatuses.push_back(s.code); };
  loop_.runPending();
  stream.play("101");
  loop_.runPending();
  // He was let in normally, so the fault shows on the stream alone and his connection stays up.
  EXPECT_NE(std::find(streamStatuses.begin(), streamStatuses.end(), "NetStream.Play.Failed"), streamStatuses.end());
  EXPECT_EQ(std::find(streamStatuses.begin(), streamStatuses.end(), "NetStream.Play.Start"), streamStatuses.end());

  // Mid-stay: every member seated in a room, and no one else, now.
  socketActs_.clear();
  // The three are jiro, shiro and taro on his later connection; the held attempt never got a seat.
  EXPECT_EQ(rooms_->strikeMidStay(svc::FaultKind::Close, false), 3);
  EXPECT_EQ(socketActs_.size(), 3u);
  // A server error answers a request, and mid-stay there is none to answer, so nobody is struck.
  EXPECT_EQ(rooms_->strikeMidStay(svc::FaultKind::ServerError, false), 0);
  socketActs_.clear();
  EXPECT_EQ(rooms_->strikeMidStay(svc::FaultKind::Close, true), 2) << "hana and yuki";
  EXPECT_EQ(socketActs_.size(), 2u);
  (void)hana;
}

}  // namespace
