// Connect, calls, callbacks and status codes between the client API and a server
// built from the engine's server role.

#include <gtest/gtest.h>

#include "runtime/core/debug_output.h"
#include "tests/unit/rtmp/rtmp_fixture.h"
#include "tests/unit/rtmp/session_recorder.h"
#include "tests/unit/rtmp/wire_builder.h"

namespace {
using namespace rtmp_test;
using rt::amf0::Value;
using rt::rtmp::Arguments;
using rt::rtmp::NetConnection;
using rt::rtmp::Responder;

// The connect arguments of a member. Only the id varies, and the tests use it to choose the
// server's reaction: the default is accepted, "bad" is refused and "wait" gets no answer at all.
Arguments memberArgs(std::string id = "m100") {
  Value extra = Value::object();
  extra.set("peeping", false);
  extra.set("FCS", "127.0.0.1");
  extra.set("suffixId", "");
  extra.set("is_smartphone", true);
  extra.set("hascamera", true);
  return rt::rtmp::args(16605, 4242, 1, id, "secret", extra);
}

// The fixture's connect runs the loop itself, so the success status is there as soon as it
// returns. The arguments are compared with a second, separately built memberArgs(), which makes
// this a check by value that covers the nested object too.
TEST(NetConnection, ConnectsWithItsArgumentsAndReportsSuccess) {
  RtmpFixture f;
  auto c = f.connect(memberArgs());
  ASSERT_TRUE(c);
  EXPECT_EQ(c->statuses, std::vector<std::string>{"NetConnection.Connect.Success"});
  EXPECT_TRUE(c->connection->connected());
  ASSERT_EQ(f.app.connectArgs.size(), 1u);
  EXPECT_EQ(f.app.connectArgs[0], memberArgs());
  auto server = f.network.lastServerConnection();
  ASSERT_TRUE(server);
  EXPECT_EQ(server->app(), "pelm1");
  EXPECT_EQ(server->connectObject()["tcUrl"].asString(), "rtmp://127.0.0.1/pelm1");
  // The fallback of -1 keeps a missing field from passing: without a number there the comparison
  // would be -1 against 0 and fail.
  EXPECT_EQ(server->connectObject()["objectEncoding"].asNumber(-1), 0);
  ASSERT_EQ(f.network.opened.size(), 1u);
  EXPECT_EQ(f.network.opened[0].host, "127.0.0.1");
  EXPECT_EQ(f.network.opened[0].port, 1935);
  EXPECT_FALSE(f.network.opened[0].tls);
}

// A refusal gives two events in a fixed order. The first carries the object the application
// answered with, and the Closed event that follows carries none, so code that wants the reason has
// to take it from the first.
TEST(NetConnection, RefusalCarriesTheApplicationResultThenCloses) {
  RtmpFixture f;
  auto c = f.connect(memberArgs("bad"));
  ASSERT_TRUE(c);
  EXPECT_EQ(c->statuses, (std::vector<std::string>{"NetConnection.Connect.Rejected", "NetConnection.Connect.Closed"}));
  EXPECT_EQ(c->events[0].level, "error");
  EXPECT_EQ(c->events[0].application()["code"].asString(), "ng-user");
  EXPECT_TRUE(c->events[1].application().isUndefined());
  EXPECT_FALSE(c->connection->connected());
}

// With refuse set, the loopback posts onTransportClosed("connection refused") instead of a
// connect, and that text comes through as the description. A link that never opened gives the one
// Failed event and no Closed after it.
TEST(NetConnection, UnreachableServerGivesConnectFailed) {
  RtmpFixture f;
  f.network.refuse = true;
  auto c = f.connect();
  ASSERT_TRUE(c);
  ASSERT_EQ(c->statuses, std::vector<std::string>{"NetConnection.Connect.Failed"});
  EXPECT_EQ(c->events[0].description, "connection refused");
  EXPECT_TRUE(c->events[0].application().isUndefined());
}

// The error comes back from connect() directly. The loop is still run afterwards, so that a status
// posted for later would be counted, and the empty opened list shows that the address was rejected
// before a transport was requested.
TEST(NetConnection, BadAddressIsRefusedWithoutEvents) {
  RtmpFixture f;
  NetConnection c(f.loop, f.network);
  int events = 0;
  c.onStatus = [&](const auto&) { ++events; };
  EXPECT_FALSE(c.connect("http://127.0.0.1/pelm").ok());
  f.loop.runPending();
  EXPECT_EQ(events, 0);
  EXPECT_TRUE(f.network.opened.empty());
}

// Nothing has reached the server when call() returns, since the loopback posts the bytes to the
// loop. One runPending() carries the call there and the answer back, and the handler turns its
// three arguments into one array.
TEST(NetConnection, CallWithAResponderGetsTheResult) {
  RtmpFixture f;
  auto c = f.connect();
  Value got;
  c->connection->call("echo", Responder{[&](const Value& v) { got = v; }, {}}, 1, "two", true);
  f.loop.runPending();
  EXPECT_EQ(got, Value::array({Value(1), Value("two"), Value(true)}));
}

// The capture begins after the connect, so the exact comparison of debug lines covers these two
// calls and nothing earlier.
TEST(NetConnection, CallWithoutAResponderAsksForNoAnswer) {
  RtmpFixture f;
  auto c = f.connect();
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  c->connection->call("updateMemberList", Responder{}, 777);
  c->connection->call("unknownCall", Responder{});
  f.loop.runPending();
  EXPECT_EQ(f.app.calls, (std::vector<std::string>{"updateMemberList(777)", "unknownCall()"}));
  // Transaction id 0 is how a command says that it wants no reply. An empty Responder has to
  // produce it, or the server would answer a call nobody is waiting on.
  EXPECT_EQ(f.app.transactionIds, (std::vector<double>{0, 0}));
  // No answer was asked for, so the server sends none; the lines are the server's own.
  EXPECT_EQ(debug, (std::vector<std::string>{"debug rtmp: no server handler for call \"updateMemberList\"; ignored",
                                             "debug rtmp: no server handler for call \"unknownCall\"; ignored"}));
}

// The same kind of unknown call as above, but with a responder. The server now has a transaction
// to answer, and the failure must reach the second function of the pair and leave the first
// untouched.
TEST(NetConnection, FailedCallReachesTheResponderStatus) {
  RtmpFixture f;
  auto c = f.connect();
  std::string code;
  bool gotResult = false;
  c->connection->call("noSuchCall",
                      Responder{[&](const Value&) { gotResult = true; }, [&](const Value& info) { code = info["code"].asString(); }});
  f.loop.runPending();
  EXPECT_FALSE(gotResult);
  EXPECT_EQ(code, "NetConnection.Call.Failed");
}

// Two ways for a server call to arrive: as a reaction to a client call, and started by the server
// alone. Both are looked up by name on client(), so each handler is registered before the loop
// runs.
TEST(NetConnection, ServerCallsLandOnTheClientObjectByName) {
  RtmpFixture f;
  auto c = f.connect();
  Arguments got;
  c->connection->client().on("calledBack", [&](const Arguments& a) { got = a; });
  c->connection->call("callMeBack", Responder{}, "x", 5);
  f.loop.runPending();
  EXPECT_EQ(got, rt::rtmp::args("x", 5));

  Value record = Value::object();
  record.set("handle", "taro");
  record.set("roomCode", 5150);
  Arguments registered;
  c->connection->client().on("registerUserInfo", [&](const Arguments& a) { registered = a; });
  f.network.lastServerConnection()->callClient("registerUserInfo", record);
  f.loop.runPending();
  ASSERT_EQ(registered.size(), 1u);
  EXPECT_EQ(registered[0]["roomCode"].asInt(), 5150);
}

// A name without a handler is no protocol error: it costs one debug line and the connection stays
// up.
TEST(NetConnection, UnknownCallbackIsIgnoredWithADebugLine) {
  RtmpFixture f;
  auto c = f.connect();
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  f.network.lastServerConnection()->callClient("updatePeeperCount", 3);
  f.loop.runPending();
  EXPECT_EQ(debug, std::vector<std::string>{"debug rtmp: no handler \"updatePeeperCount\" on the connection; ignored"});
  EXPECT_TRUE(c->connection->connected());
}

TEST(NetConnection, ServerClosingGivesConnectClosed) {
  RtmpFixture f;
  auto c = f.connect();
  f.network.lastServerConnection()->close();
  f.loop.runPending();
  EXPECT_EQ(c->statuses, (std::vector<std::string>{"NetConnection.Connect.Success", "NetConnection.Connect.Closed"}));
}

// Closing locally reports the same Closed status as a close by the server. The loopback posts
// transportClosed() to the server's end, so the server's list is empty only after the loop has
// run.
TEST(NetConnection, LocalCloseGivesConnectClosedAndTheServerSeesTheClientGo) {
  RtmpFixture f;
  auto c = f.connect();
  c->connection->close();
  f.loop.runPending();
  EXPECT_EQ(c->statuses, (std::vector<std::string>{"NetConnection.Connect.Success", "NetConnection.Connect.Closed"}));
  EXPECT_TRUE(f.server.connections().empty());
}

TEST(NetConnection, ProtocolViolationClosesWithALogLine) {
  RtmpFixture f;
  auto c = f.connect();
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  // The bytes are injected because the server's own session would have to misbehave to send them.
  // The top bit of a chunk size must be zero, and 0x80000000 has only that bit set.
  f.network.injectToClient(setChunkSize(0x80000000u));
  f.loop.runPending();
  EXPECT_EQ(c->statuses, (std::vector<std::string>{"NetConnection.Connect.Success", "NetConnection.Connect.Closed"}));
  ASSERT_EQ(debug.size(), 1u);
  EXPECT_EQ(debug[0], "debug rtmp: closing the connection: control message 1: chunk size with the top bit set at offset 0");
  f.loop.runPending();
  EXPECT_TRUE(f.server.connections().empty()) << "the transport is closed too";
}

// A ping response's payload as the server's session writes it: event 7 and the timestamp.
std::string pingResponse(std::uint32_t timestamp) { return std::string("\x00\x07", 2) + u32(timestamp); }

// The server sends nothing of its own here, so the ping answers are all that keeps the link up.
// 300 s is fifteen times the 20 s bound. The first ping's time can be computed in advance because
// the watch starts with the connect and the clock has not moved since.
TEST(NetConnection, AnIdleLinkLivesOnTheServersAnswersToItsPings) {
  RtmpFixture f;
  auto c = f.connect();
  const auto firstPing = static_cast<std::uint32_t>(f.loop.now() + rt::rtmp::LinkLiveness::kPingIntervalMs);
  f.loop.advance(300'000);
  EXPECT_TRUE(c->connection->connected());
  EXPECT_EQ(c->statuses, std::vector<std::string>{"NetConnection.Connect.Success"});
  EXPECT_NE(f.network.serverToClient().find(pingResponse(firstPing)), std::string::npos)
      << "the server role answers each ping request";
}

// The watch must not start with the transport. The 60 s waited here is three times the silence
// bound, so a watch begun too early would have reported a lost link by now.
TEST(NetConnection, NoPingGoesOutBeforeTheConnectIsAnswered) {
  RtmpFixture f;
  auto c = f.connect(memberArgs("wait"));
  f.loop.advance(60'000);
  EXPECT_TRUE(c->statuses.empty()) << "nor is the unanswered connect counted as a lost link";
  EXPECT_EQ(f.network.serverToClient().find(pingResponse(rt::rtmp::LinkLiveness::kPingIntervalMs)), std::string::npos);
}

// The held link drops data both ways without closing, so only the client's own clock can end it.
// One millisecond before the bound it is still connected, and at the bound it closes. The close
// passes through the hold, which is how the server learns of it.
TEST(NetConnection, ALinkGoneSilentClosesAfterTheBoundAndTheServerSeesTheClientGo) {
  RtmpFixture f;
  auto c = f.connect();
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  f.network.holdLatest();
  f.loop.advance(rt::rtmp::LinkLiveness::kSilenceLimitMs - 1);
  EXPECT_TRUE(c->connection->connected());
  f.loop.advance(1);
  EXPECT_EQ(c->statuses, (std::vector<std::string>{"NetConnection.Connect.Success", "NetConnection.Connect.Closed"}));
  EXPECT_FALSE(c->connection->connected());
  EXPECT_EQ(debug, std::vector<std::string>{"debug rtmp: nothing from the server for 20 s; the connection counts as lost"});
  f.loop.runPending();
  EXPECT_TRUE(f.server.connections().empty());
}

// Both calls are queued before the loop runs, so "b" is already on its way when the handler of "a"
// destroys the connection. The connection must not touch itself after a handler returns in that
// state, and the loopback drops data for a closed pipe instead of calling the dead handler.
TEST(NetConnection, HandlerMayDestroyTheConnection) {
  RtmpFixture f;
  auto c = f.connect();
  c->connection->client().on("a", [&](const Arguments&) { c->connection.reset(); });
  c->connection->client().on("b", [&](const Arguments&) { ADD_FAILURE() << "ran after the connection was gone"; });
  auto server = f.network.lastServerConnection();
  server->callClient("a");
  server->callClient("b");
  f.loop.runPending();
  EXPECT_FALSE(c->connection);
}

}  // namespace
