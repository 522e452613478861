// The app's gateway connection reports failed calls on the debug output only.

#include "app/remoting_service.h"

#include "tests/unit/gateway/gateway_fixture.h"

namespace {

using rt::amf0::Value;

// Adds the app's service to the shared fixture. The loop and the HTTP client it is bound to belong
// to the base class, so they are constructed before service_ and outlive it.
class RemotingServiceTest : public gateway_test::GatewayFixture {
 protected:
  app::RemotingService service_{loop_, http_, kAddress};
  std::vector<std::string> handled_;

  // Both handlers write to handled_, so an empty handled_ proves that a failed call reached
  // neither the result handler nor the fault handler.
  void callOnce() {
    service_.call("jp.rivu.pelm.gateway.FlashWrapper.getFCS",
                  {[this](const Value&) { handled_.push_back("result"); },
                   [this](const Value&) { handled_.push_back("fault"); }},
                  16605);
  }
};

TEST_F(RemotingServiceTest, BindsToItsAddress) {
  EXPECT_EQ(service_.address(), kAddress);
  callOnce();
  ASSERT_EQ(http_.sent().size(), 1u);
  EXPECT_EQ(http_.sent()[0].request.url, kAddress);
  EXPECT_TRUE(debugLines_.empty());
}

TEST_F(RemotingServiceTest, HttpErrorWritesFailedRs) {
  callOnce();
  http_.answer(http_.sent()[0].id, 500, "Internal Server Error");
  loop_.runPending();
  EXPECT_EQ(debugLines_, std::vector<std::string>{"FAILED RS"});
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RemotingServiceTest, GarbageAnswerWritesFailedRs) {
  callOnce();
  http_.answer(http_.sent()[0].id, 200, "\x00\x00\x00\x00\x00\x01\x00");
  loop_.runPending();
  EXPECT_EQ(debugLines_, std::vector<std::string>{"FAILED RS"});
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RemotingServiceTest, TransportErrorWritesFailedRs) {
  callOnce();
  // Here there is no HTTP status at all, only an error from the transport, yet the outcome is the
  // same single line as for a 500 answer.
  http_.answer(http_.sent()[0].id, rt::makeError("TLS handshake failed"));
  loop_.runPending();
  EXPECT_EQ(debugLines_, std::vector<std::string>{"FAILED RS"});
  EXPECT_TRUE(handled_.empty());
}

TEST_F(RemotingServiceTest, ArgumentsArePassedInOrder) {
  // The arguments after the handlers become one AMF0 array in the message body, each keeping its
  // own type: numbers, a boolean, a text and a null.
  service_.call("op", {}, 16605, 12, true, "text", Value::null());
  const auto message = sentMessage();
  EXPECT_EQ(message.target, "op");
  EXPECT_EQ(message.body,
            Value::array({Value(16605), Value(12), Value(true), Value("text"), Value::null()}));
}

TEST(RemotingServiceBinding, BadAddressIsReportedAndCallsFail) {
  std::vector<std::string> lines;
  // The sink has to be in place before the service is constructed, because the constructor itself
  // reports the bad address.
  auto previous = rt::setDebugSink([&lines](std::string_view line) { lines.emplace_back(line); });
  rt::VirtualLoop loop;
  testing_support::FakeHttpClient http(loop);
  app::RemotingService service(loop, http, "not a url");
  EXPECT_EQ(lines, std::vector<std::string>{"The stream could not be closed, or the stream was not open."});
  service.call("op", {}, 1);
  loop.runPending();
  EXPECT_EQ(lines.back(), "FAILED RS");
  EXPECT_TRUE(http.sent().empty());
  // The sink holds a reference to the local lines, so the previous one must be back before this
  // test returns.
  rt::setDebugSink(std::move(previous));
}

}  // namespace
