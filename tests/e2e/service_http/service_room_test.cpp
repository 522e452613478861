// A performer and a member in one room of the real service, over RTMPS with the engine's
// client and the desktop transports, addresses from the real gateway; the administrator's
// end through the `lumo-service admin` command.

#include <QProcess>

#include <fstream>
#include <map>
#include <vector>

#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/shared_object.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

const char* kCallbacks[] = {"registerUserInfo", "whisper", "ask2shot", "establish2shot", "destory2shot", "getout",
                            "updateMemberList", "updatePoint", "updatePointFreeTime"};
const char* kRoomMessages[] = {"writeSup", "adminGetout"};

struct Peer {
  std::unique_ptr<rt::rtmp::NetConnection> connection;
  rt::rtmp::SharedObject* room = nullptr;
  bool joined = false;
  std::map<std::string, std::vector<Arguments>> calls;     // on the connection
  std::map<std::string, std::vector<Arguments>> messages;  // on the room's shared object
  std::vector<std::string> statuses;
};

class ServiceRoom : public service_e2e::RoomServiceTest {
 protected:
  Value gatewayCall(const char* operation, Arguments args) {
    std::optional<Value> answer;
    gateway_->call(std::string("jp.rivu.pelm.gateway.FlashWrapper.") + operation,
                   {[&](const Value& v) { answer = v; }, [&](const Value& v) { answer = v; }}, std::move(args));
    spinUntil([&] { return answer.has_value(); });
    return answer.value_or(Value());
  }

  // Connects as the app does: "rtmps://" + server + "/pelm" + suffix, then joins the room.
  std::unique_ptr<Peer> connect(const Value& address, Arguments args) {
    auto peer = std::make_unique<Peer>();
    Peer* p = peer.get();
    p->connection = std::make_unique<rt::rtmp::NetConnection>(loop_, *transports_);
    p->connection->onStatus = [p](const rt::rtmp::NetStatus& s) { p->statuses.push_back(s.code); };
    for (const char* name : kCallbacks)
      p->connection->client().on(name, [p, name](const Arguments& a) { p->calls[name].push_back(a); });
    p->connection->client().on("registerUserInfo", [p](const Arguments& a) {
      p->calls["registerUserInfo"].push_back(a);
      p->room = p->connection->sharedObject(std::to_string(a[0]["roomCode"].asInt()));
      for (const char* name : kRoomMessages)
        p->room->client().on(name, [p, name](const Arguments& m) { p->messages[name].push_back(m); });
      p->room->onSync = [p](const std::vector<rt::rtmp::SyncChange>&) { p->joined = true; };
      p->room->connect();
    });
    const std::string url = "rtmps://" + address["fcs"].asString() + "/pelm" + address["suffixId"].asString();
    EXPECT_TRUE(p->connection->connect(url, std::move(args))) << url;
    spinUntil([&] { return p->joined || (!p->statuses.empty() && p->statuses.back() != "NetConnection.Connect.Success"); });
    return peer;
  }

  // The performer as her app goes on air: getFCS, the connect (hidden), then visible.
  std::unique_ptr<Peer> performerOnAir() {
    const Value fcs = gatewayCall("getFCS", {Value(16605)});
    EXPECT_EQ(fcs["fcs"].asString(), "127.0.0.1:" + std::to_string(service_->rtmpsPort()));
    auto hana = connect(fcs, rt::rtmp::args(16605, 0, 0, "hana", "hana-demo-101",
                                            Value::ecmaArray({{"FCS", fcs["fcs"]}, {"suffixId", fcs["suffixId"]},
                                                              {"is_smartphone", Value(true)}, {"isStealth", Value(true)},
                                                              {"isSendMail", Value(false)}})));
    if (!hana->joined) return hana;
    hana->connection->call("changeStealth", {}, false);
    return hana;
  }
  // The member as his app enters: the performer's status names the server, then the connect.
  std::unique_ptr<Peer> memberEnters(const char* id, const char* password) {
    Value status;
    spinUntil([&] {
      status = gatewayCall("getPerformerStatus", {Value(16605), Value(101)});
      return status["status"].asInt() >= 1;
    });
    EXPECT_GE(status["status"].asInt(), 1) << "the performer never became visible";
    return connect(status, rt::rtmp::args(16605, 101, 1, id, password,
                                          Value::object({{"peeping", Value(false)}, {"FCS", status["fcs"]},
                                                         {"suffixId", status["suffixId"]},
                                                         {"is_smartphone", Value(true)}, {"hascamera", Value(true)}})));
  }

};

TEST_F(ServiceRoom, ChatWhisperTwoShotAndAdministratorsEnd) {
  auto hana = performerOnAir();
  ASSERT_TRUE(hana->joined) << (hana->statuses.empty() ? "no status" : hana->statuses.back());
  auto taro = memberEnters("taro", "taro-demo-2001");
  ASSERT_TRUE(taro->joined);
  EXPECT_EQ(taro->calls["registerUserInfo"][0][0]["code"].asInt(), 2001);

  // A chat line through the room's shared object reaches the performer.
  taro->room->send("writeSup", "たろう", "こんばんは", "#009F9F", 0, 16);
  spinUntil([&] { return !hana->messages["writeSup"].empty(); });
  ASSERT_FALSE(hana->messages["writeSup"].empty());
  EXPECT_EQ(hana->messages["writeSup"][0][1].asString(), "こんばんは");

  // A whisper reaches the performer with the member's code as its key.
  taro->connection->call("whisper", {}, "たろう(非公開)", "ないしょ", "#009F9F", 101);
  spinUntil([&] { return !hana->calls["whisper"].empty(); });
  ASSERT_FALSE(hana->calls["whisper"].empty());
  EXPECT_EQ(hana->calls["whisper"][0][0].asString(), "2001");

  // Two-shot: asked, accepted, established on both sides, then ended.
  taro->connection->call("ask2shot", {}, true);
  spinUntil([&] { return !hana->calls["ask2shot"].empty(); });
  ASSERT_FALSE(hana->calls["ask2shot"].empty());
  hana->connection->call("accept2shot", {}, 2001, false);
  spinUntil([&] { return !taro->calls["establish2shot"].empty() && !hana->calls["establish2shot"].empty(); });
  ASSERT_FALSE(taro->calls["establish2shot"].empty());
  EXPECT_EQ(taro->calls["establish2shot"][0].size(), 6u);
  hana->connection->call("destory2shot", {});
  spinUntil([&] { return !taro->calls["destory2shot"].empty() && !hana->calls["destory2shot"].empty(); });
  EXPECT_FALSE(taro->calls["destory2shot"].empty());
  EXPECT_FALSE(hana->calls["destory2shot"].empty());

  // The administrator ends the room with the command line; every client hears it.
  QProcess admin;
  admin.start(LUMO_SERVICE_EXE, {"admin", "--port-file", QString::fromStdString(service_->portFile()), "--token-file",
                                 QString::fromStdString(service_->tokenFile()), "end", "101"});
  ASSERT_TRUE(admin.waitForFinished(30'000));
  EXPECT_EQ(admin.exitCode(), 0) << admin.readAll().toStdString();
  spinUntil([&] { return !taro->messages["adminGetout"].empty() && !hana->messages["adminGetout"].empty(); });
  EXPECT_FALSE(taro->messages["adminGetout"].empty());
  EXPECT_FALSE(hana->messages["adminGetout"].empty());

  // A wrong token is refused.
  QProcess refused;
  const std::string badToken = (dir_.path() / "bad.token").string();
  std::ofstream(badToken) << "not-the-token-at-all";
  refused.start(LUMO_SERVICE_EXE, {"admin", "--port-file", QString::fromStdString(service_->portFile()), "--token-file",
                                   QString::fromStdString(badToken), "end", "101"});
  ASSERT_TRUE(refused.waitForFinished(30'000));
  EXPECT_NE(refused.exitCode(), 0);
}

TEST_F(ServiceRoom, PointsRunningOutEndTheMembersStayWithPointOver) {
  // A new member starts with 3 free minutes and 100 points; the room takes 60 a period
  // (one second in this test's settings): free, free, free, 60, then too few.
  auto registered = fetch(rt::http::get(service_->web() +
                                        "/account/login.do?registered=1&handle=%E7%9F%AD&id=e2e_short&pass=e2e-short-pass"));
  ASSERT_TRUE(registered && registered->status == 200);
  auto hana = performerOnAir();
  ASSERT_TRUE(hana->joined);
  auto member = memberEnters("e2e_short", "e2e-short-pass");
  ASSERT_TRUE(member->joined);
  spinUntil([&] { return !member->calls["getout"].empty(); });
  ASSERT_FALSE(member->calls["getout"].empty()) << "the stay did not end";
  EXPECT_EQ(member->calls["getout"][0][2].asInt(), 2);  // POINT_OVER
  EXPECT_EQ(member->calls["updatePointFreeTime"].size(), 3u);
  ASSERT_FALSE(member->calls["updatePoint"].empty());
  EXPECT_EQ(member->calls["updatePoint"].back()[0].asInt(), 40);
  spinUntil([&] {
    return !member->statuses.empty() && member->statuses.back() == "NetConnection.Connect.Closed";
  });
  EXPECT_EQ(member->statuses.back(), "NetConnection.Connect.Closed");
}

}  // namespace
