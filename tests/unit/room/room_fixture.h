/*
 * Runs an app::MemberRoom from entry to end in memory. enter() starts the connection and answers
 * the two gateway requests; if the room decides to connect, LoopbackNetwork and MediaServer bring
 * it to FakeRoom, which accepts, sends the record and remembers the connection. serverCalls() then
 * talks back over that connection and roomSends() over the room's shared object. The results are
 * read from FakeRoom's records, ViewRecord and the fields the host's functions set. The parts
 * share loop_, so time stands still until a test advances it, and the helpers run pending work
 * before they return.
 */
#pragma once
// A member's stay against a fake room on the virtual clock: the engine's own server role
// with a scriptable room application, the in-memory network, the gateway on the fake HTTP
// client, fake dialogs and devices, and a view and host that record what they are told.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/resource/authentication_data.h"
#include "app/resource/user.h"
#include "app/room/member_room.h"
#include "app/utils/media/media_services.h"
#include "app/utils/native_util.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/net/remoting/packet.h"
#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/server_connection.h"
#include "runtime/net/rtmp/server_shared_object.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/fake_gateway.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_media_devices.h"
#include "tests/support/temp_folder.h"
#include "tests/support/recording_room.h"
#include "tests/unit/rtmp/loopback_network.h"

namespace room_test {

using rt::amf0::Value;
using rt::rtmp::Arguments;

// Accepts the member (or refuses him with `refusal`), sends the registration record, and
// records his calls and his messages to the room's shared object. `silent` accepts and
// sends nothing more; `closes` accepts and closes. It counts his plays and refuses the
// next `refusedPlays` of them, each with two error statuses, as a media server may.
class FakeRoom final : public testing_support::RecordingRoom {
 public:
  // Empty accepts; otherwise the code goes back as "result" of the rejection.
  std::string refusal;
  bool silent = false;
  bool closes = false;
  int refusedPlays = 0;
  int plays = 0;
  std::uint32_t playStream = 0;  // his stream of the latest play
  // code and roomCode are the same as kMember and kPerformer, which the tests expect in the
  // member's calls. Changes count when made before the connect, as the record is sent from there.
  Value record = Value::object({{"handle", Value("たろう")},
                                {"code", Value(2001)},
                                {"roomCode", Value(101)},
                                {"point", Value(1200)},
                                {"freeTime", Value(5)},
                                {"isPeepingLogin", Value(false)},
                                {"loginCode", Value("No.1")}});
  // Weak, so that this does not keep a closed connection alive; empty until a connect is accepted
  // and left open.
  std::weak_ptr<rt::rtmp::ServerConnection> member;

  void onConnect(rt::rtmp::ServerConnection& client) override {
    // Recorded before the decision, so refused and closed attempts count too.
    connects.push_back(client.connectArgs());
    if (!refusal.empty()) return client.reject(Value::object({{"result", Value(refusal)}}));
    client.accept();
    // Returns before member is set and before the registration, so the client sees an accepted
    // connection that ends at once.
    if (closes) return client.close();
    member = client.weak_from_this();
    if (!silent) client.callClient("registerUserInfo", record);
  }
  bool allowPlay(rt::rtmp::ServerConnection& client, std::uint32_t streamId, const std::string&) override {
    // Counted before the refusal, so plays includes the refused ones: with refusedPlays 5 the
    // sixth play is the first to pass, and plays is 6 then.
    ++plays;
    playStream = streamId;
    if (refusedPlays <= 0) return true;
    --refusedPlays;
    client.sendStreamStatus(streamId, "NetStream.Play.Failed", "error", "refused");
    client.sendStreamStatus(streamId, rt::rtmp::status::kPlayStreamNotFound, "error", "refused");
    return false;
  }
};

// Keeps what the room told the view, in order: back() is the present state and size() the number
// of calls. The chat log is the exception, replaced by the newest one while logChanges counts the
// changes.
struct ViewRecord : app::MemberRoomView {
  std::vector<app::RoomEntryInfo> entries;
  std::vector<std::shared_ptr<rt::display::FrameSource>> videos;
  std::vector<std::pair<double, double>> sizes;
  app::ChatLog log;
  int logChanges = 0;
  std::vector<std::pair<long long, long long>> points;
  std::vector<bool> peeping;
  std::vector<app::TwoShotState> twoShot;
  std::vector<std::shared_ptr<rt::display::FrameSource>> ownCamera;
  int phoneMarks = 0;
  std::vector<std::pair<std::string, int>> ends;
  std::vector<long long> limits;

  void showChatScreen(const app::RoomEntryInfo& info) override { entries.push_back(info); }
  // May be null, which is how the room takes the picture away.
  void showVideo(std::shared_ptr<rt::display::FrameSource> s) override { videos.push_back(std::move(s)); }
  void videoSizeChanged(double w, double h) override { sizes.emplace_back(w, h); }
  void chatLogChanged(const app::ChatLog& l) override {
    log = l;
    ++logChanges;
  }
  void pointsChanged(long long p, long long f) override { points.emplace_back(p, f); }
  void peepingChanged(bool p) override { peeping.push_back(p); }
  void twoShotChanged(app::TwoShotState s) override { twoShot.push_back(s); }
  void showOwnCamera(std::shared_ptr<rt::display::FrameSource> s) override { ownCamera.push_back(std::move(s)); }
  void showPhoneMark() override { ++phoneMarks; }
  void endStay(const std::string& text, int status) override { ends.emplace_back(text, status); }
  void showLimitPoint(long long threshold) override { limits.push_back(threshold); }

  std::vector<std::string> texts() const {
    std::vector<std::string> out;
    for (const auto& e : log) out.push_back(e.text);
    return out;
  }
};

// A player that counts the tags it is given.
class CountingPlayer final : public rt::media::StreamPlayer {
 public:
  // tags belongs to the fixture and must outlive the player; the count carries on when a later
  // stay creates another player.
  explicit CountingPlayer(int* tags) : tags_(tags) {}
  void onMediaTag(const rt::rtmp::FlvTag&) override { ++*tags_; }
  void setVolume(double v) override { volume_ = v; }
  double volume() const override { return volume_; }
  rt::media::PlaybackCounts counts() const override { return {}; }
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return nullptr; }
  void setFrameListener(std::function<void()>) override {}

 private:
  int* tags_;
  double volume_ = 1;
};

class RoomTest : public ::testing::Test {
 protected:
  static constexpr int kPerformer = 101;
  static constexpr int kMember = 2001;

  void SetUp() override {
    // Dialogs, devices and the saved login are in place before the room is made; the connect sends
    // this login's name and password.
    ASSERT_TRUE(app::NativeUtil::init(dialogs_));
    app::configureMediaServices(&devices_, &permissions_);
    savedLogin_.saveAuthenticationData(std::make_shared<app::AuthenticationData>(app::User::MEMBER, "taro", "taro-pass"));
    makeRoom();
  }
  void TearDown() override {
    // Undone in reverse order: the room goes first, while its services still live, and the loop
    // then runs what its end left queued. The null pointers keep the global media services from
    // pointing at fakes that die with the fixture.
    room_.reset();
    loop_.runPending();
    app::configureMediaServices(nullptr, nullptr);
    app::NativeUtil::shutdown();
  }

  // Can be called again to get a room with another suggestOnlyWithOneClick_, since the flag is
  // handed over here. The new room works on the same network, gateway and saved login.
  void makeRoom() {
    room_ = std::make_unique<app::MemberRoom>(
        app::MemberRoomServices{.loop = loop_,
                                .transports = network_,
                                .gateway = gateway_,
                                .savedLogin = savedLogin_,
                                .stores = stores_,
                                .twoShotWait = twoShotWait_,
                                .allowPlainRtmp = false,
                                .suggestOnlyWithOneClick = suggestOnlyWithOneClick_,
                                .createPlayer = [this]() -> std::unique_ptr<rt::media::StreamPlayer> {
                                  return std::make_unique<CountingPlayer>(&playedTags_);
                                }},
        app::MemberStayHost{.currentScreen = [this] { return screen_; },
                            .showScreen = [this](int s) { screen_ = s; },
                            .setWebViewVisible = [this](bool v) { webVisible_ = v; },
                            .reloadPage = [this] { ++reloads_; },
                            .keepAwake = [this](bool a) { awake_ = a; },
                            .showEndPage = [this](const std::string& text, int status) {
                              // The end page puts the host back on screen 1, where it began; the
                              // room asks for screen 2 at registration.
                              screen_ = 1;
                              endPages_.emplace_back(text, status);
                            }},
        &view_);
  }

  // The gateway request for `operation` not yet answered, answered with `body`.
  bool answerGateway(std::string_view operation, Value body, bool fault = false) {
    const bool answered = gatewayAnswers_.answer(operation, std::move(body), fault);
    loop_.runPending();
    return answered;
  }

  // The gateway request for `operation` not yet answered, answered with a fault (HTTP 200)
  // or, when `httpStatus` is not 200, with that status.
  bool failGateway(std::string_view operation, int httpStatus) {
    const bool failed = gatewayAnswers_.fail(operation, httpStatus);
    loop_.runPending();
    return failed;
  }

  static Value status(int state, bool ssl = true) {
    return Value::object({{"performerHandle", Value("はな")},
                          {"status", Value(state)},
                          {"fcs", Value("127.0.0.1:8444")},
                          {"useDomain", Value(false)},
                          {"suffixId", Value("")},
                          {"useSSL", Value(ssl)}});
  }
  static Value options(std::string option34 = "") {
    Value list = Value::array();
    // Nine empty options come first, so option34 stands at index 9.
    for (int i = 0; i < 9; ++i) list.push(Value(""));
    list.push(Value(option34));
    return list;
  }

  // initConnection and the gateway's answers, up to the status decision.
  void enter(int state = app::User::CHAT, bool peeping = false, std::string option34 = "") {
    // A failed ASSERT below leaves just this helper, so callers wrap it in
    // ASSERT_NO_FATAL_FAILURE. It also returns normally when the room decided not to connect; the
    // outcome is left to the caller to check.
    room_->initConnection(kPerformer, peeping);
    ASSERT_TRUE(answerGateway("getPerformerOptionItems", options(option34)));
    ASSERT_TRUE(answerGateway("getPerformerStatus", status(state)));
    loop_.runPending();
  }
  // Entered and registered; the first synchronisation done.
  void enterRoom(bool peeping = false) {
    ASSERT_NO_FATAL_FAILURE(enter(app::User::CHAT, peeping));
    ASSERT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom);
  }

  // Null before a connection was accepted and once it is gone. serverCalls holds the result in m,
  // so the connection lives through the call.
  std::shared_ptr<rt::rtmp::ServerConnection> member() { return fakeRoom_.member.lock(); }
  // The server calls the member.
  void serverCalls(std::string_view name, Arguments args) {
    auto m = member();
    ASSERT_TRUE(m);
    m->call(name, std::move(args));
    loop_.runPending();
  }
  // Looked up anew each time by the performer's code; the result can be null and is checked before
  // use.
  rt::rtmp::ServerSharedObject* roomObject() { return server_.sharedObject("pelm", std::to_string(kPerformer)); }
  // A message to every client of the room, as the server or another client sends it.
  void roomSends(std::string_view name, Arguments args) {
    auto* so = roomObject();
    ASSERT_NE(so, nullptr);
    so->send(name, std::move(args));
    loop_.runPending();
  }

  // The order of the members matters: what is built on another comes after it, so loop_ is first.
  // room_ is last and so would be destroyed before the services it uses.
  rt::VirtualLoop loop_;
  testing_support::FakeHttpClient http_{loop_};
  app::RemotingService gateway_{loop_, http_, "https://127.0.0.1:8443/pelm/gateway"};
  testing_support::FakeGateway gatewayAnswers_{http_};
  FakeRoom fakeRoom_;
  rt::rtmp::MediaServer server_{loop_, fakeRoom_};
  rtmp_test::LoopbackNetwork network_{loop_, server_};
  testing_support::TempFolder folder_;
  rt::store::StoreFolder stores_{folder_.path()};
  app::SavedLogin savedLogin_{stores_};
  testing_support::FakeDialogExtension dialogs_{loop_};
  testing_support::FakeDevices devices_;
  testing_support::FakePermissions permissions_{loop_};
  rt::Timer twoShotWait_{loop_, 10000, 0};
  ViewRecord view_;
  bool suggestOnlyWithOneClick_ = false;
  int screen_ = 1;
  bool webVisible_ = true;
  int reloads_ = 0;
  bool awake_ = false;
  int playedTags_ = 0;
  std::vector<std::pair<std::string, int>> endPages_;
  std::unique_ptr<app::MemberRoom> room_;
};

}  // namespace room_test
