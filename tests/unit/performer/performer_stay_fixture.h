/*
 * Runs the app's real PMain against in-process fakes and keeps what it does where a test can read
 * it. The calls it makes to the room land in FakePerformerRoom, those to its view in ViewRecord,
 * and the end pages it asks for in endPages_. A test usually calls register_() and then goOnAir(),
 * and after that plays the server with serverCalls() and roomSends(). Nothing moves by itself:
 * work waits on loop_ until it is run, so the helpers that answer or send something run it before
 * they return.
 */
#pragma once
// A performer's stay against a fake room on the virtual clock: the engine's own server
// role with a room application that accepts her (or refuses her with `refusal`), sends
// her registration record and records her calls, stream publishes and room messages; the
// gateway and the site on the fake HTTP client; fake devices; a view that records what it
// is told.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/performer/p_main.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/server_connection.h"
#include "runtime/net/rtmp/server_shared_object.h"
#include "tests/support/fake_gateway.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_media_devices.h"
#include "tests/support/recording_room.h"
#include "tests/unit/rtmp/loopback_network.h"

namespace performer_test {

using rt::amf0::Value;
using rt::rtmp::Arguments;
using app::performer::BroadcastStatus;

class FakePerformerRoom final : public testing_support::RecordingRoom {
 public:
  std::string refusal;
  bool registers = true;         // false: the connect is accepted and no record follows
  bool refusesPublish = false;
  // Sent as it stands at each accepted connect, so a test changes it before the stay connects. Its
  // codes equal the fixture's kCode; roomSends() goes by kCode and does not follow a change made
  // here.
  Value record = Value::object({{"handle", Value("さくら")},
                                {"code", Value(102)},
                                {"roomCode", Value(102)},
                                {"point", Value(300)},
                                {"roomUpdateInterval", Value(30)},
                                {"isForceTwoShot", Value(false)},
                                {"enableForceLogoutWithoutPeeping", Value(false)}});
  std::vector<std::string> published;
  // Weak, so the room does not keep a closed connection alive; lock() then gives null.
  std::weak_ptr<rt::rtmp::ServerConnection> performer;

  void onConnect(rt::rtmp::ServerConnection& client) override {
    // Noted before the decision, so refused attempts are in `connects` as well.
    connects.push_back(client.connectArgs());
    // A refused client leaves here: it is not accepted, gets no record and does not become
    // `performer`.
    if (!refusal.empty()) return client.reject(Value::object({{"result", Value(refusal)}}));
    client.accept();
    performer = client.weak_from_this();
    if (registers) client.callClient("registerUserInfo", record);
  }
  bool allowPublish(rt::rtmp::ServerConnection&, const std::string& name) override {
    // Noted before the answer, so a publish that is turned down is listed too.
    published.push_back(name);
    return !refusesPublish;
  }
};

// The vectors and counters keep the history of calls, while the log, typing line, points, start
// panel and partner picture hold just the latest value. Calls with an empty body leave no trace.
struct ViewRecord : app::performer::PerformerView {
  int screens = 0;
  std::vector<BroadcastStatus> statuses;
  std::vector<bool> breakLooks;
  bool startPanel = false;
  // An input, not a record: it is what waitTicked() answers, and goOnAir() overwrites it with its
  // argument.
  bool ticked = false;
  app::ChatLog log;
  std::string typing;
  int firstMemberCalls = 0;
  // Chatting members first, then peepers; the member rows themselves are not kept.
  std::vector<std::pair<int, int>> counts;
  long long points = 0;
  std::shared_ptr<rt::display::FrameSource> partner;
  std::vector<std::pair<std::int64_t, std::string>> requests;
  int ends = 0;
  std::vector<std::string> profileLines;
  std::vector<bool> stampCards;

  void showPerformerScreen(const app::performer::PerformerScreenInfo&) override { ++screens; }
  void statusChanged(BroadcastStatus s) override { statuses.push_back(s); }
  void logoutLook(bool b) override { breakLooks.push_back(b); }
  void startPanelShown(bool shown) override { startPanel = shown; }
  bool waitTicked() const override { return ticked; }
  void chatLogChanged(const app::ChatLog& l) override { log = l; }
  void typingChanged(const std::string& line) override { typing = line; }
  void firstMembers() override { ++firstMemberCalls; }
  void membersChanged(const std::vector<app::performer::MemberRow>&, int chatting, int peepers) override {
    counts.emplace_back(chatting, peepers);
  }
  void peeperCounter(long long) override {}
  void pointsChanged(long long p) override { points = p; }
  void showPreview(std::shared_ptr<rt::display::FrameSource>) override {}
  void partnerVideo(std::shared_ptr<rt::display::FrameSource> s) override { partner = std::move(s); }
  void partnerTouch(bool) override {}
  void filterChanged(app::performer::MemberFilter) override {}
  void askTwoShot(std::int64_t code, const std::string& name) override { requests.emplace_back(code, name); }
  void askTwoShotEnd() override {}
  void closeConfirmations() override {}
  // Keeps the id and the third argument with a space between them, so "a" and "b" give "a b"; the
  // second argument is dropped.
  void startProfileEditor(const std::string& id, const std::string&, const std::string& c) override {
    profileLines.push_back(id + " " + c);
  }
  void hideProfileEditor() override {}
  void showStampCard(bool first) override { stampCards.push_back(first); }
  void hideStampCard() override {}
  void startGiri(const std::string&, const std::string&) override {}
  void endStay() override { ++ends; }

  // The text of each entry in the latest log, in log order, for comparing in one expectation.
  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.text);
    return out;
  }
};

class PerformerStayTest : public ::testing::Test {
 protected:
  static constexpr int kCode = 102;

  void SetUp() override {
    // Both addresses come before makeStay(), which reads gatewayUrl while it builds the services.
    settings_.webHost = "https://127.0.0.1:8443";
    settings_.gatewayUrl = "https://127.0.0.1:8443/pelm/gateway";
    makeStay();
  }
  void TearDown() override {
    // The stay goes first, while the loop, server and fakes still exist; the run afterwards lets
    // work queued by its end finish before they are destroyed.
    stay_.reset();
    loop_.runPending();
  }

  void makeStay() {
    // On a second call the new stay is built before the assignment destroys the old one, so both
    // exist for a moment. A test that needs the old one gone first resets stay_ itself.
    stay_ = std::make_unique<app::performer::PMain>(
        app::performer::PMainServices{.loop = loop_,
                                      .transports = network_,
                                      .http = http_,
                                      .settings = settings_,
                                      .gatewayUrl = settings_.gatewayUrl,
                                      .devices = &devices_,
                                      .jpeg = nullptr},
        app::performer::PerformerStayHost{.currentScreen = [this] { return screen_; },
                                          .showEndPage = [this](const std::string& text) {
                                            // From here on currentScreen answers 1 in place of the
                                            // 3 it starts with.
                                            screen_ = 1;
                                            endPages_.push_back(text);
                                          }},
        &view_);
  }

  bool answerGateway(std::string_view operation, Value body) {
    const bool answered = gateway_.answer(operation, std::move(body));
    loop_.runPending();
    return answered;
  }
  static Value fcs() { return Value::object({{"fcs", Value("127.0.0.1:8444")}, {"suffixId", Value("")}}); }

  // The hand-over and the gateway's answers, up to the registration.
  void register_() {
    // The three answers are given in a fixed order, and the room must be set to accept and
    // register. A failed ASSERT leaves only this helper, not the test that called it, which goes
    // on unless it checks for a fatal failure.
    stay_->setParameter("sakura", "sakura-pass", kCode);
    stay_->initApplication();
    ASSERT_TRUE(answerGateway("getIllegalWord", Value::array({Value("電話番号")})));
    ASSERT_TRUE(answerGateway("getPerformerOptionItems", Value::array()));
    ASSERT_TRUE(answerGateway("getFCS", fcs()));
    loop_.runPending();
    ASSERT_EQ(stay_->phase(), app::performer::PMain::Phase::Registered);
  }
  // The start of work and the site's answer to its notice.
  void goOnAir(bool waiting = false) {
    // Set before startPublish(), so the stay finds the choice whenever it asks.
    view_.ticked = waiting;
    stay_->startPublish();
    loop_.runPending();
    // The notice is found by its path, so the waiting flag and the changing d value in its query
    // do not matter; other requests stay unanswered.
    for (const auto& sent : http_.sent())
      if (sent.request.url.find("asChatStartChanges") != std::string::npos) http_.answer(sent.id, 200, "ok");
    loop_.runPending();
  }

  // Null before the first accepted connect and after the connection has gone.
  std::shared_ptr<rt::rtmp::ServerConnection> performer() { return room_.performer.lock(); }
  void serverCalls(std::string_view name, Arguments args) {
    auto p = performer();
    ASSERT_TRUE(p);
    p->call(name, std::move(args));
    loop_.runPending();
  }
  void roomSends(std::string_view name, Arguments args) {
    // The object's name is the code as text, "102". It has to exist already, or the helper stops
    // at the assertion.
    auto* so = server_.sharedObject("pelm", std::to_string(kCode));
    ASSERT_NE(so, nullptr);
    so->send(name, std::move(args));
    loop_.runPending();
  }
  // A member table as the server sends it.
  static Value table(std::vector<std::pair<std::string, std::string>> rows) {
    Value t = Value::object();
    for (auto& [key, label] : rows) t.set(key, Value(label));
    return t;
  }

  // Order matters: later members are built on references to earlier ones, and destruction runs
  // backwards, so stay_ comes last.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  testing_support::FakeGateway gateway_{http_};
  app::DeploymentSettings settings_;
  FakePerformerRoom room_;
  rt::rtmp::MediaServer server_{loop_, room_};
  rtmp_test::LoopbackNetwork network_{loop_, server_};
  testing_support::FakeDevices devices_;
  ViewRecord view_;
  int screen_ = 3;
  std::vector<std::string> endPages_;
  std::unique_ptr<app::performer::PMain> stay_;
};

}  // namespace performer_test
