// The app's MemberRoom in the real service with the scripted performer hana on air: the
// member taro enters her room, sees her picture, chats with her, takes a two-shot whose
// own stream reaches her, and leaves; the administrator's end and a ban end his stay with
// their texts.

#include <QProcess>

#include <memory>
#include <string>

#include "app/remoting_service.h"
#include "app/resource/authentication_data.h"
#include "app/resource/message_resources.h"
#include "app/resource/user.h"
#include "app/room/member_room.h"
#include "app/utils/media/media_services.h"
#include "app/utils/native_util.h"
#include "desktop/media/desktop_media_devices.h"
#include "desktop/media/ffmpeg_stream_player.h"
#include "desktop/media/granting_permissions.h"
#include "service/peers/scripted_performer.h"
#include "tests/e2e/service_support/service_fixture.h"
#include "tests/support/fake_dialog_extension.h"
#include "tests/support/temp_folder.h"

namespace {

using app::MessageResources;

// Stands in for the app's room screen. The callbacks the tests check store what they were given,
// and the others are empty only because the interface needs them.
struct Screen : app::MemberRoomView {
  std::vector<app::RoomEntryInfo> entries;
  app::ChatLog log;
  std::vector<std::pair<std::string, int>> ends;
  void showChatScreen(const app::RoomEntryInfo& info) override { entries.push_back(info); }
  void showVideo(std::shared_ptr<rt::display::FrameSource>) override {}
  void videoSizeChanged(double, double) override {}
  // Each call replaces the stored copy with the whole new log, so logHas searches the state the
  // room last reported.
  void chatLogChanged(const app::ChatLog& l) override { log = l; }
  void pointsChanged(long long, long long) override {}
  void peepingChanged(bool) override {}
  void twoShotChanged(app::TwoShotState) override {}
  void showOwnCamera(std::shared_ptr<rt::display::FrameSource>) override {}
  void showPhoneMark() override {}
  void endStay(const std::string& text, int status) override { ends.emplace_back(text, status); }
  // A partial match is enough, so a test can look for the start of a line without knowing the rest
  // of its text.
  bool logHas(std::string_view part) const {
    for (const auto& e : log)
      if (e.text.find(part) != std::string::npos) return true;
    return false;
  }
};

// Two gateways are in play here: hana works through the base fixture's gateway_, while the room
// gets its own RemotingService. Both talk to the same service process, so what one side does shows
// up at the other.
class MemberRoomLive : public service_e2e::RoomServiceTest {
 protected:
  void SetUp() override {
    RoomServiceTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function. Without this check the
    // lines below would go on to use a service that never started.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(app::NativeUtil::init(dialogs_));
    // This hands out plain pointers to fixture members, so TearDown sets them back to null before
    // the fixture is destroyed.
    app::configureMediaServices(&devices_, &permissions_);
    // initConnection is given no member name or password, so the login has to be in savedLogin_
    // before a room is entered.
    savedLogin_.saveAuthenticationData(
        std::make_shared<app::AuthenticationData>(app::User::MEMBER, "taro", "taro-demo-2001"));
    remoting_ = std::make_unique<app::RemotingService>(loop_, *http_, service_->web() + "/pelm/gateway");
    room_ = std::make_unique<app::MemberRoom>(
        app::MemberRoomServices{.loop = loop_,
                                .transports = *transports_,
                                .gateway = *remoting_,
                                .savedLogin = savedLogin_,
                                .stores = stores_,
                                .twoShotWait = twoShotWait_,
                                .allowPlainRtmp = false,
                                .createPlayer = [this]() -> std::unique_ptr<rt::media::StreamPlayer> {
                                  // The player has no sound output: sound is decoded but not
                                  // played, so the test runs on a machine without a sound card.
                                  auto player = std::make_unique<desk::media::FfmpegStreamPlayer>(loop_, nullptr);
                                  // player_ only watches; the returned unique_ptr owns the player.
                                  // It points to the player made last and must not be used once
                                  // its owner has dropped it.
                                  player_ = player.get();
                                  return player;
                                }},
        app::MemberStayHost{.currentScreen = [this] { return screen_; },
                            .showScreen = [this](int s) { screen_ = s; },
                            .setWebViewVisible = [](bool) {},
                            .reloadPage = [] {},
                            .keepAwake = [](bool) {},
                            .showEndPage = [this](const std::string& text, int) {
                              // The text doubles as the signal that the stay is over: the ban and
                              // end tests wait until endText_ is no longer empty. Screen 1 is also
                              // the starting value, so a test that checks for it must first have
                              // been in the room.
                              screen_ = 1;
                              endText_ = text;
                            }},
        &screen_view_);
  }
  void TearDown() override {
    // The room goes first, while the media services, dialogs and gateway it was built with still
    // exist.
    room_.reset();
    // One the administrator sent away has ended already.
    if (hana_ && hana_->onAir()) {
      bool ended = false;
      // The callback is set before stop(), so an end reported at once is not missed.
      hana_->onEnded = [&] { ended = true; };
      hana_->stop();
      spinUntil([&] { return ended; });
    }
    hana_.reset();
    app::configureMediaServices(nullptr, nullptr);
    app::NativeUtil::shutdown();
    ServiceTest::TearDown();
  }

  // Passing a shorter twoShotMs lets a test wait for her to end the two-shot herself: 4'000 gives
  // four seconds instead of thirty.
  void startHanaOnAir(rt::TimeMs twoShotMs = 30'000) {
    svc::peers::PerformerScript script{"hana", "hana-demo-101"};
    script.twoShotMs = twoShotMs;
    hana_ = std::make_unique<svc::peers::ScriptedPerformer>(loop_, *transports_, *gateway_, *http_, script,
                                                            [](std::string_view) {});
    hana_->start();
    spinUntil([&] { return hana_->onAir(); });
    ASSERT_TRUE(hana_->onAir());
  }

  // Enters her room; the service may need a moment to show her on air after her start.
  void enterHerRoom() {
    // Each of up to 20 tries runs until the phase settles. InRoom ends the loop; Idle means that
    // this try was turned down, and the next one begins.
    for (int attempt = 0; attempt < 20 && room_->phase() != app::MemberRoom::Phase::InRoom; ++attempt) {
      room_->initConnection(101, false);
      spinUntil([&] {
        return room_->phase() == app::MemberRoom::Phase::InRoom || room_->phase() == app::MemberRoom::Phase::Idle;
      });
    }
    ASSERT_EQ(room_->phase(), app::MemberRoom::Phase::InRoom) << "dialogs: " << dialogs_.alerts().size();
  }

  // Runs the service program a second time as a command-line client, which finds the running
  // service through its port and token files. The wait blocks this thread, so a caller has to spin
  // the loop afterwards before the room can react to the command.
  void admin(const QStringList& command) {
    QProcess process;
    process.start(LUMO_SERVICE_EXE, QStringList{"admin", "--port-file", QString::fromStdString(service_->portFile()),
                                                "--token-file", QString::fromStdString(service_->tokenFile())} +
                                        command);
    ASSERT_TRUE(process.waitForFinished(30'000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString();
  }

  testing_support::FakeDialogExtension dialogs_{loop_};
  desk::media::DesktopMediaDevices devices_{loop_};
  desk::media::GrantingPermissions permissions_{loop_};
  testing_support::TempFolder folder_;
  // stores_ is built from folder_ and savedLogin_ from stores_. Members are initialised in the
  // order they are declared, so this order has to stay.
  rt::store::StoreFolder stores_{folder_.path()};
  app::SavedLogin savedLogin_{stores_};
  rt::Timer twoShotWait_{loop_, 10000, 0};
  std::unique_ptr<app::RemotingService> remoting_;
  Screen screen_view_;
  int screen_ = 1;
  std::string endText_;
  desk::media::FfmpegStreamPlayer* player_ = nullptr;
  std::unique_ptr<svc::peers::ScriptedPerformer> hana_;
  std::unique_ptr<app::MemberRoom> room_;
};

TEST_F(MemberRoomLive, EntersChatsTakesATwoShotAndLogsOut) {
  ASSERT_NO_FATAL_FAILURE(startHanaOnAir(4'000));
  ASSERT_NO_FATAL_FAILURE(enterHerRoom());
  EXPECT_EQ(screen_, 2);
  // Exactly one entry, however many tries enterHerRoom needed: a refused try must not open the
  // chat screen.
  ASSERT_EQ(screen_view_.entries.size(), 1u);
  EXPECT_EQ(screen_view_.entries[0].performerName, "はな");
  EXPECT_EQ(room_->session().code, 2001);

  // Her picture is decoded.
  ASSERT_NE(player_, nullptr);
  spinUntil([&] { return player_->counts().videoFrames >= 3; });
  EXPECT_GE(player_->counts().videoFrames, 3u);

  // She greets him; his line reaches her and her answer comes back.
  spinUntil([&] { return screen_view_.logHas("たろうさん、いらっしゃい"); });
  // Her greeting shows that she has noticed him, so the line he speaks next has someone to answer
  // it.
  ASSERT_TRUE(screen_view_.logHas("たろうさん、いらっしゃい"));
  EXPECT_TRUE(room_->speak("こんにちは、はなさん"));
  spinUntil([&] { return screen_view_.logHas("たろうさん、うんうん"); });
  EXPECT_TRUE(screen_view_.logHas("こんにちは、はなさん"));
  EXPECT_TRUE(screen_view_.logHas("たろうさん、うんうん"));

  // The two-shot: he is the main member; his microphone's stream reaches her.
  spinUntil([&] { return room_->twoShot().mainMemberCode() == 2001; });
  // 2001 is the member code the session reported above. The microphone is switched on and the
  // two-shot asked for only after the room names him as main member.
  ASSERT_EQ(room_->twoShot().mainMemberCode(), 2001);
  room_->setMicOn(true);
  room_->askTwoShot(false);
  spinUntil([&] { return room_->twoShot().shotEstablished(); });
  ASSERT_TRUE(room_->twoShot().shotEstablished());
  EXPECT_TRUE(screen_view_.logHas(MessageResources::MSG_2SHOT_ESTABLISHED));
  // Counted on hana's side, so this shows that his stream arrived at her and not merely that he
  // sent it.
  spinUntil([&] { return hana_->memberMediaTags() >= 5; });
  EXPECT_GE(hana_->memberMediaTags(), 5);
  // She ends it after a while.
  spinUntil([&] { return !room_->twoShot().shotEstablished(); });
  EXPECT_FALSE(room_->twoShot().shotEstablished());
  // Checked without a further wait: the message has to be in the log by the time shotEstablished()
  // turns false.
  EXPECT_TRUE(screen_view_.logHas(MessageResources::MSG_2SHOT_DESTROYED));

  // No spinning follows, so stopView() has to show the end page and return to Idle before it
  // returns.
  room_->stopView();
  EXPECT_EQ(endText_, "ログアウトしました。");
  EXPECT_EQ(screen_, 1);
  EXPECT_EQ(room_->phase(), app::MemberRoom::Phase::Idle);
}

TEST_F(MemberRoomLive, ABanEndsTheStayWithItsText) {
  ASSERT_NO_FATAL_FAILURE(startHanaOnAir());
  ASSERT_NO_FATAL_FAILURE(enterHerRoom());
  // The ban names the member by code, 2001, whereas the end command in the next test names the
  // performer, 101.
  ASSERT_NO_FATAL_FAILURE(admin({"ban", "2001"}));
  spinUntil([&] { return !endText_.empty(); });
  EXPECT_EQ(endText_, MessageResources::MSG_LOGOUT_BANNED);
  EXPECT_EQ(screen_, 1);
}

TEST_F(MemberRoomLive, TheAdministratorsEndEndsTheStay) {
  ASSERT_NO_FATAL_FAILURE(startHanaOnAir());
  ASSERT_NO_FATAL_FAILURE(enterHerRoom());
  // This takes hana off the air as well, which is why TearDown asks onAir() before it stops her.
  ASSERT_NO_FATAL_FAILURE(admin({"end", "101"}));
  spinUntil([&] { return !endText_.empty(); });
  EXPECT_EQ(endText_, MessageResources::MSG_LOGOUT);
  EXPECT_EQ(screen_, 1);
}

}  // namespace
