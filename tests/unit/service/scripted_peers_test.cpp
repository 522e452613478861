// The scripted performer and member against the room application and the gateway, all in
// memory on a virtual clock.

#include <gtest/gtest.h>

#include "runtime/core/virtual_loop.h"
#include "service/gateway/gateway.h"
#include "service/media/room_application.h"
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
  InMemoryGatewayHttp(rt::EventLoop& loop, svc::Gateway& gateway) : loop_(loop), gateway_(gateway) {}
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
    loop_.post([done = std::move(done), response]() mutable { done(std::move(response)); });
    return ++next_;
  }
  void cancel(rt::http::RequestId) override {}

 private:
  rt::EventLoop& loop_;
  svc::Gateway& gateway_;
  rt::http::RequestId next_ = 0;
};

class ScriptedPeersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = service_test::seededState(dir_, R"({
      "performers": [{"code": 101, "id": "hana", "password": "hana-pass", "handle": "はな"}],
      "members": [{"code": 2001, "id": "taro", "password": "taro-pass", "handle": "たろう", "points": 5000}]})");
    ASSERT_TRUE(state_);
    svc::RoomSettings settings;
    settings.idleUploadBase = "https://127.0.0.1:8443/performer/idle";
    rooms_ = std::make_unique<svc::RoomApplication>(loop_, *state_, settings, [](std::string_view) {},
                                                    [] { return 0; });
    server_ = std::make_unique<rt::rtmp::MediaServer>(loop_, *rooms_);
    rooms_->attach(*server_);
    network_ = std::make_unique<rtmp_test::LoopbackNetwork>(loop_, *server_);
    gateway_ = std::make_unique<svc::Gateway>(*state_, svc::MediaServerAddress{}, [] { return 0; });
    http_ = std::make_unique<InMemoryGatewayHttp>(loop_, *gateway_);
    client_ = std::make_unique<rt::remoting::GatewayClient>(loop_, *http_);
    ASSERT_TRUE(client_->connect("https://127.0.0.1:8443/pelm/gateway"));
  }

  svc::peers::ScriptedPerformer::Log log() {
    return [this](std::string_view line) { logged_.emplace_back(line); };
  }

  testing_support::TempFolder dir_;
  rt::VirtualLoop loop_;
  std::unique_ptr<svc::ServiceState> state_;
  std::unique_ptr<svc::RoomApplication> rooms_;
  std::unique_ptr<rt::rtmp::MediaServer> server_;
  std::unique_ptr<rtmp_test::LoopbackNetwork> network_;
  std::unique_ptr<svc::Gateway> gateway_;
  std::unique_ptr<InMemoryGatewayHttp> http_;
  std::unique_ptr<rt::remoting::GatewayClient> client_;
  std::vector<std::string> logged_;
};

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
  EXPECT_EQ(taro.heard()[0].rfind("はな: たろうさん", 0), 0u) << taro.heard()[0];

  loop_.advance(3 * 15'000 + 2'000);
  EXPECT_EQ(taro.linesSent(), 4);
  EXPECT_TRUE(memberEnded);
  loop_.runPending();
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Idle);  // alone again
  EXPECT_FALSE(hana.uploadingSnapshots()) << "not again in this stay";
  EXPECT_LE(hana.replies(), 5);
  hana.stop();
  loop_.runPending();
  EXPECT_EQ(state_->performer(101)->status, svc::PerformerStatus::Offline);
}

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
  ASSERT_FALSE(logged_.empty());
  EXPECT_NE(logged_.back().find("ng-user"), std::string::npos) << logged_.back();
}

}  // namespace
