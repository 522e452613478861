// The gateway client on a fake HTTP transport and the virtual loop.

#include "runtime/net/remoting/gateway_client.h"

#include <gtest/gtest.h>

#include <memory>

#include "runtime/core/virtual_loop.h"
#include "runtime/net/remoting/call.h"
#include "runtime/net/remoting/packet.h"
#include "tests/support/fake_http_client.h"

namespace {

using rt::amf0::Value;
using rt::remoting::GatewayClient;
using rt::remoting::Handlers;

constexpr const char* kAddress = "https://127.0.0.1:8443/pelm/gateway";

// Encodes a packet with one message, as the gateway would send it. The target names the call and
// the outcome, such as "/1/onResult"; the response field is the text "null", since nobody answers
// an answer.
std::string answerBytes(const std::string& target, Value body) {
  rt::remoting::Packet packet;
  packet.messages.push_back({target, "null", std::move(body)});
  return rt::remoting::encodePacket(packet).value();
}

// Starts each test with a connected client whose status codes are collected. Calls are numbered
// from 1 in the order they are made, so the tests can write the matching answer targets by hand.
class GatewayClientTest : public ::testing::Test {
 protected:
  GatewayClientTest() {
    client_ = std::make_unique<GatewayClient>(loop_, http_);
    EXPECT_TRUE(client_->connect(kAddress).ok());
    client_->onStatus = [this](const rt::remoting::StatusEvent& e) { statuses_.push_back(e.code); };
  }

  // Sends a call whose handlers record what reaches them.
  void callRecording(const std::string& name, bool withFault = true) {
    // The handlers run after this function has returned, so they hold the name by value. Without
    // withFault the fault handler stays empty.
    Handlers h;
    h.result = [this, name](const Value& v) { results_.push_back(name + "=" + v.debugString()); };
    if (withFault) h.fault = [this, name](const Value& v) { faults_.push_back(name + "=" + v.debugString()); };
    client_->call("jp.op." + name, std::move(h), {Value(16605), Value(7)});
  }

  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  // Declared after loop_ and http_ and so destroyed before them: the client still needs the
  // transport to cancel its open calls.
  std::unique_ptr<GatewayClient> client_;
  std::vector<std::string> results_, faults_, statuses_;
};

TEST_F(GatewayClientTest, PostsOnePacketPerCallWithoutTimeLimit) {
  callRecording("a");
  callRecording("b");
  ASSERT_EQ(http_.sent().size(), 2u);
  const auto& request = http_.sent()[1].request;
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.url, kAddress);
  EXPECT_EQ(request.contentType, "application/x-amf");
  // Zero means no time limit; a slow answer is waited for.
  EXPECT_EQ(request.timeoutMs, 0);

  auto packet = rt::remoting::decodePacket(request.body);
  ASSERT_TRUE(packet.ok()) << packet.error().describe();
  ASSERT_EQ(packet->messages.size(), 1u);
  EXPECT_EQ(packet->messages[0].target, "jp.op.b");
  // The second call asks for its answer under "/2", and the gateway appends the outcome to it, as
  // in "/2/onStatus".
  EXPECT_EQ(packet->messages[0].response, "/2");
  // The arguments travel together as one array, even though the body belongs to a single call.
  EXPECT_EQ(packet->messages[0].body, Value::array({Value(16605), Value(7)}));
}

TEST_F(GatewayClientTest, AnswersReachTheirOwnCallsInAnyOrder) {
  callRecording("a");
  callRecording("b");
  // The later call is answered first, and with a fault. Each answer must still find the handlers
  // of its own call.
  http_.answer(http_.sent()[1].id, 200, answerBytes("/2/onStatus", Value::object({{"description", Value("no")}})));
  http_.answer(http_.sent()[0].id, 200, answerBytes("/1/onResult", Value(true)));
  loop_.runPending();
  EXPECT_EQ(results_, std::vector<std::string>{"a=true"});
  EXPECT_EQ(faults_, std::vector<std::string>{"b={\"description\":\"no\"}"});
  // A fault is a proper answer from the server, so it does not count as a failed connection and
  // raises no status.
  EXPECT_TRUE(statuses_.empty());
}

TEST_F(GatewayClientTest, FaultWithoutHandlerIsDroppedSilently) {
  // A fault that nobody listens for is not turned into a status event either.
  callRecording("a", /*withFault=*/false);
  http_.answer(http_.sent()[0].id, 200, answerBytes("/1/onStatus", Value::object()));
  loop_.runPending();
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(faults_.empty());
  EXPECT_TRUE(statuses_.empty());
}

// A way of answering the first request that leaves call 1 without a usable answer.
struct FailureCase {
  const char* name;
  std::function<void(testing_support::FakeHttpClient&, rt::http::RequestId)> answer;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// Adds the parameter through WithParamInterface, because the fixture already derives from
// ::testing::Test; TestWithParam would bring in a second copy of that base.
class GatewayClientFailure : public GatewayClientTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(GatewayClientFailure, BecomesCallFailed) {
  callRecording("a");
  GetParam().answer(http_, http_.sent()[0].id);
  loop_.runPending();
  EXPECT_EQ(statuses_, std::vector<std::string>{"NetConnection.Call.Failed"});
  EXPECT_TRUE(results_.empty());
  EXPECT_TRUE(faults_.empty());
}

TEST_P(GatewayClientFailure, ReachesTheCallsFailureHandlerBeforeTheStatus) {
  std::vector<std::string> heard;
  // Replaces the fixture's handler, so that the failure and the status land in one list and their
  // order can be compared.
  client_->onStatus = [&](const rt::remoting::StatusEvent& e) { heard.push_back(e.code); };
  rt::remoting::Handlers h;
  // Keeps the reason up to its first colon, or all of it if there is none.
  h.failed = [&](std::string_view why) { heard.push_back("failed: " + std::string(why.substr(0, why.find(':')))); };
  client_->call("jp.op.a", std::move(h), {Value(16605)});
  GetParam().answer(http_, http_.sent()[0].id);
  loop_.runPending();
  // Exactly two entries: the failure handler and the status each fire once.
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0].rfind("failed: ", 0), 0u);
  EXPECT_EQ(heard[1], "NetConnection.Call.Failed");
}

// Two cases differ from the rest by carrying a well-formed packet. The one for http_500 even
// answers the right call, so the HTTP status alone has to make it a failure;
// answer_for_another_call arrives with 200 but names call 9, which must not be taken as the answer
// to call 1.
INSTANTIATE_TEST_SUITE_P(
    Remoting, GatewayClientFailure,
    ::testing::Values(
        FailureCase{"http_500",
                    [](auto& http, auto id) { http.answer(id, 500, answerBytes("/1/onResult", Value(1))); }},
        FailureCase{"http_404", [](auto& http, auto id) { http.answer(id, 404, "not here"); }},
        FailureCase{"garbage", [](auto& http, auto id) { http.answer(id, 200, "<html>oops</html>"); }},
        FailureCase{"empty_body", [](auto& http, auto id) { http.answer(id, 200, ""); }},
        FailureCase{"answer_for_another_call",
                    [](auto& http, auto id) { http.answer(id, 200, answerBytes("/9/onResult", Value(1))); }},
        FailureCase{"transport_error",
                    [](auto& http, auto id) { http.answer(id, rt::makeError("connection refused")); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GatewayClient, RefusesAnAddressThatIsNotHttps) {
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http(loop);
  GatewayClient client(loop, http);
  // Besides other schemes, an https address with no host is refused, with or without a path behind
  // it.
  for (const char* address : {"http://127.0.0.1/pelm/gateway", "", "https://", "https:///path", "ftp://h/x"})
    EXPECT_FALSE(client.connect(address).ok()) << address;
  // The scheme is compared without regard to case.
  EXPECT_TRUE(client.connect("HTTPS://127.0.0.1/pelm/gateway").ok());
}

TEST(GatewayClient, CallWithoutAddressFailsOnTheLoopNotInsideCall) {
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http(loop);
  GatewayClient client(loop, http);
  std::vector<std::string> statuses;
  client.onStatus = [&](const rt::remoting::StatusEvent& e) { statuses.push_back(e.code); };
  // connect() was not called and no handlers are given. The failure must still be reported, but
  // from the loop, so that a caller does not get its status while it is still inside call().
  client.call("jp.op.a", {}, {});
  EXPECT_TRUE(statuses.empty());
  loop.runPending();
  EXPECT_EQ(statuses, std::vector<std::string>{"NetConnection.Call.Failed"});
  // With no address the transport is not asked to send anything.
  EXPECT_TRUE(http.sent().empty());
}

TEST_F(GatewayClientTest, DestroyingTheClientCancelsOpenCalls) {
  callRecording("a");
  callRecording("b");
  // Two calls are open here, and both must be cancelled, not just the latest.
  client_.reset();
  EXPECT_EQ(http_.openCount(), 0u);
  loop_.runPending();
  EXPECT_TRUE(results_.empty());
}

TEST_F(GatewayClientTest, HandlerMayDestroyTheClient) {
  // The result handler destroys the very client that is calling it. Once it has called a handler,
  // the client must therefore not touch its own members, and the handler itself must stay alive
  // until it returns.
  client_->call("jp.op.a", Handlers{[this](const Value&) { client_.reset(); }, {}}, {});
  // A second call left open, to show that destruction from inside a handler cancels requests as it
  // does from outside.
  callRecording("b");
  http_.answer(http_.sent()[0].id, 200, answerBytes("/1/onResult", Value(1)));
  loop_.runPending();
  EXPECT_EQ(client_, nullptr);
  EXPECT_EQ(http_.openCount(), 0u) << "the other call was cancelled with the client";
}

}  // namespace
