// Each stage of a member's journey broken on purpose in the real service while the real
// app runs headless: the app must end on the right screen with the right text, no loading
// indicator left up, the stay's streams and connection released, no crash and no
// sanitizer report; once the fault is cleared the same run works again at once.
#include <gtest/gtest.h>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

// The member's room from the member page on.
constexpr const char* kInHerRoom = "wait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n";
// The end page's exit back to the pages, and into her room again.
constexpr const char* kBackAndInAgain =
    "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 チャットに入る\nweb tap チャットに入る\n"
    "wait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n";
constexpr const char* kRetryAndTopPage = "tap main_mc.menu_mc.retry_bt\nweb wait-text 60000 ようこそ\n";
// The two-shot asked on the panel the menu bar opens; she accepts (and ends it after 30 s).
// The microphone page it opens is closed again.
constexpr const char* kAskTheTwoShot =
    "tap main_mc.view_mc.menu_mc.shot_bt\nwait 5000 element main_mc.view_mc.shotTab.ok_bt\n"
    "tap main_mc.view_mc.shotTab.ok_bt\nwait 20000 text 2SHOTモードへ移行しました\n"
    "wait 5000 element main_mc.view_mc.menuTab.micMeter_mc\ntap main_mc.view_mc.menuTab.batu_bt\nsleep 300\n";
// His logout from the chat screen by the back key, then back into her room.
const QString kLogoutAndInAgain = QString("key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\n"
                                          "wait 20000 text ログアウトしました。\n") + kBackAndInAgain;
// The retry page of the start screen.
constexpr const char* kRetryShown = "wait 45000 text 通信に失敗しました\nexpect frame main_mc.menu_mc 3\n";

enum class Journey { Start, LoggedIn, InRoom, TwoShot, Buying };
// What the member sees once the failure is on the screen.
enum class Screen { RetryPage, EndPage, WebPage, ChatScreen };

struct FaultCase {
  const char* name;
  std::vector<std::string> startFaults;  // planned in the settings
  Journey journey;                       // where the fault is set (Start: before the app runs)
  QStringList fault;                     // `admin fault ...` once there; "restart": the service restarts
  QString shows;                         // what the member does and sees until the failure is on the screen
  Screen screen;
  QString recovers;                      // after the fault is cleared, in the same run
  std::vector<const char*> transcriptHas;
  // Her picture was missing when the failure was shown and moves in the recovery's
  // screenshots "moving-1.png" and "moving-2.png", which no user action brought.
  bool herPictureComesBack = false;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class FaultTable : public DesktopShell, public ::testing::WithParamInterface<FaultCase> {};

QString journeyScript(Journey journey) {
  switch (journey) {
    case Journey::Start: return {};
    case Journey::LoggedIn: return QString(kTopPage) + kMemberLogin + "web wait-text 60000 チャットに入る\n";
    case Journey::InRoom: return QString(kTopPage) + kMemberLogin + kEnterHerRoom;
    case Journey::TwoShot: return QString(kTopPage) + kMemberLogin + kEnterHerRoom + kAskTheTwoShot;
    case Journey::Buying:
      return QString(kTopPage) + kMemberLogin + "web tap ポイント購入\nweb wait-text 20000 356ポイント\n";
  }
  return {};
}

TEST_P(FaultTable, TheAppEndsOnTheRightScreenAndWorksAgainOnceCleared) {
  const FaultCase& c = GetParam();
  const auto storeKey = testing_support::makeTestStoreKey(out.filePath("store.key").toStdString());
  service_e2e::ServiceProcess service(serviceFolder());
  const int port = freePort();
  service.setHttpsPort(port);  // a restart keeps the address the app has
  service.setStorePublicKey(storeKey.publicKeyBase64);
  service.setFaults(c.startFaults);
  // Charged by the minute, as in service: a two-shot charged every second would soon bring
  // up the purchase suggestion.
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  auto performer = std::make_unique<ScriptedPerformer>(service);
  ASSERT_TRUE(performer->started());
  const QString config = settings(QString::fromStdString(service.web()), QString::fromStdString(service_e2e::trustFile()),
                                  "settings.json",
                                  {{"storeSigningKeyFile", QString::fromStdString(storeKey.privateKeyFile)},
                                   {"storePublicKey", QString::fromStdString(storeKey.publicKeyBase64)}});
  const bool setLater = !c.fault.isEmpty();
  // The script waits where the test acts: a line in the transcript, then time to act.
  const QString script = journeyScript(c.journey) + (setLater ? "log the fault comes now\nsleep 6000\n" : "") + c.shows +
                         "expect hidden busy\nscreenshot failed.png\nlog the failure is shown\n" +
                         (c.fault == QStringList{"restart"} ? "sleep 20000\n" : "sleep 6000\n") + c.recovers +
                         "expect hidden busy\n";
  auto app = start("offscreen", script, {"--settings", config});
  if (setLater) {
    ASSERT_TRUE(transcriptReaches("the fault comes now", *app)) << transcript().toStdString();
    if (c.fault == QStringList{"restart"}) {
      // The whole service goes away mid-stay and comes back on the same address; so does she.
      EXPECT_TRUE(performer->stop());
      EXPECT_EQ(service.stop(), 0);
      ASSERT_TRUE(service.start()) << service.output();
      performer = std::make_unique<ScriptedPerformer>(service);
      ASSERT_TRUE(performer->started());
    } else {
      const auto set = admin(service, QStringList{"fault"} + c.fault);
      ASSERT_EQ(set.first, 0) << set.second.toStdString();
    }
  }
  ASSERT_TRUE(transcriptReaches("the failure is shown", *app)) << transcript().toStdString();
  finishAfterFault(service, *app, c.transcriptHas, "taro-demo-2001");
  const QImage failed = shot("failed.png");
  ASSERT_EQ(failed.size(), QSize(1080, 1920));
  switch (c.screen) {
    case Screen::RetryPage: expectRetryPage(failed); break;
    case Screen::EndPage: EXPECT_EQ(rgb(failed, 20, 20), kMist) << "the title page, not the pages over it"; break;
    case Screen::WebPage: EXPECT_NE(rgb(failed, 20, 20), kMist) << "the page covers the start screen"; break;
    case Screen::ChatScreen: break;  // her moving picture: the transcript tells
  }
  if (c.herPictureComesBack) {
    const QImage one = shot("moving-1.png"), two = shot("moving-2.png");
    ASSERT_EQ(one.size(), failed.size());
    ASSERT_EQ(two.size(), failed.size());
    const QRect video(0, 300, 1080, 400);
    EXPECT_GT(changedPixels(failed, one, video), 1000) << "her picture came";
    EXPECT_GT(changedPixels(one, two, video), 1000) << "her picture moves";
  }
  // Set LUMO_SCREENSHOT_DIR to keep what the member saw.
  if (const QString keep = qEnvironmentVariable("LUMO_SCREENSHOT_DIR"); !keep.isEmpty())
    QFile::copy(out.filePath("failed.png"), QDir(keep).filePath(QString("fault-%1.png").arg(c.name)));
  EXPECT_TRUE(performer->stop());
}

// The kinds once each on the update document; every other stage once with its most telling kind.
INSTANTIATE_TEST_SUITE_P(
    Stages, FaultTable,
    ::testing::Values(
        FaultCase{"updateSilent", {"update silent"}, Journey::Start, {}, kRetryShown, Screen::RetryPage, kRetryAndTopPage, {}},
        FaultCase{"updateClose", {"update close"}, Journey::Start, {}, kRetryShown, Screen::RetryPage, kRetryAndTopPage, {}},
        FaultCase{"update500", {"update 500"}, Journey::Start, {}, kRetryShown, Screen::RetryPage, kRetryAndTopPage, {}},
        FaultCase{"updateGarbage", {"update garbage"}, Journey::Start, {}, kRetryShown, Screen::RetryPage, kRetryAndTopPage, {}},
        FaultCase{"urlSetGarbage", {"urlset garbage"}, Journey::Start, {}, kRetryShown, Screen::RetryPage, kRetryAndTopPage, {}},
        FaultCase{"pages500", {}, Journey::LoggedIn, {"pages", "500"},
                  // The page the service answers with is shown; back and the link again work.
                  "web tap ポイント購入\nweb wait-text 20000 internal error\n", Screen::WebPage,
                  "key back\nweb wait-text 20000 チャットに入る\nweb tap ポイント購入\nweb wait-text 20000 356ポイント\n",
                  {}},
        FaultCase{"gatewayStatus500", {}, Journey::LoggedIn, {"getPerformerStatus", "500"},
                  "web tap チャットに入る\nwait 20000 text 通信に失敗しました\nexpect frame main_mc 1\n", Screen::WebPage,
                  "answer OK\nweb tap チャットに入る\nwait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n",
                  {"room entry failed: ", "stay released: performer stream none, own stream none, connection closed"}},
        FaultCase{"handshakeGarbage", {}, Journey::LoggedIn, {"handshake", "garbage"},
                  "web tap チャットに入る\nwait 30000 text 接続できませんでした\nexpect frame main_mc 1\n", Screen::EndPage,
                  kBackAndInAgain, {"room entry failed: "}},
        FaultCase{"connectClose", {}, Journey::LoggedIn, {"connect", "close"},
                  "web tap チャットに入る\nwait 30000 text 接続できませんでした\nexpect frame main_mc 1\n", Screen::EndPage,
                  kBackAndInAgain, {"room entry failed: "}},
        FaultCase{"registrationSilent", {}, Journey::LoggedIn, {"registration", "silent"},
                  "web tap チャットに入る\nwait 45000 text 接続できませんでした\nexpect frame main_mc 1\n", Screen::EndPage,
                  // The held link is found silent before the entry's time limit runs out.
                  kBackAndInAgain,
                  {"rtmp: nothing from the server for 20 s; the connection counts as lost",
                   "room entry failed: the connection closed before the registration"}},
        FaultCase{"joinClose", {}, Journey::LoggedIn, {"join", "close"},
                  "web tap チャットに入る\nwait 30000 text ログアウトしました。\nexpect frame main_mc 1\n", Screen::EndPage,
                  kBackAndInAgain, {"stay released: performer stream closed, own stream none, connection closed"}},
        FaultCase{"playGarbage", {}, Journey::LoggedIn, {"play", "garbage"},
                  // Her stream starts with tags of no codec: the stay goes on and her picture comes.
                  "web tap チャットに入る\nwait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n", Screen::ChatScreen,
                  QString("key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\n"
                          "wait 20000 text ログアウトしました。\n") + kBackAndInAgain,
                  {"played stream: first picture", "stay released: performer stream closed"}},
        // Her stream refused until the fault is cleared: played again by itself, her
        // moving picture comes in the same stay.
        FaultCase{"play500", {}, Journey::LoggedIn, {"play", "500"},
                  "web tap チャットに入る\nwait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n", Screen::ChatScreen,
                  "sleep 14000\nscreenshot moving-1.png\nsleep 1500\nscreenshot moving-2.png\n" + kLogoutAndInAgain,
                  {"her stream: play again in 2 s after NetStream.Play.Failed", "her stream: pictures again after ",
                   "stay released: performer stream closed"},
                  true},
        FaultCase{"midStayClose", {}, Journey::InRoom, {"midstay", "close"},
                  "wait 30000 text ログアウトしました。\nexpect frame main_mc 1\n", Screen::EndPage, kBackAndInAgain,
                  {"stay released: performer stream closed, own stream none, connection closed"}},
        // His own stream in a two-shot is refused: the two-shot and the stay go on without it.
        FaultCase{"publish500", {}, Journey::InRoom, {"publish", "500"},
                  QString(kAskTheTwoShot) + "wait 60000 text パーティへ移行しました。\n", Screen::ChatScreen,
                  kLogoutAndInAgain, {"two-shot: own stream closed, camera and microphone released"}},
        // The room stops answering but leaves the link open: the silence closes it.
        FaultCase{"midStaySilent", {}, Journey::InRoom, {"midstay", "silent"},
                  "wait 45000 text ログアウトしました。\nexpect frame main_mc 1\n", Screen::EndPage, kBackAndInAgain,
                  {"rtmp: nothing from the server for 20 s; the connection counts as lost",
                   "stay released: performer stream closed, own stream none, connection closed"}},
        FaultCase{"midStayCloseInATwoShot", {}, Journey::TwoShot, {"midstay", "close"},
                  "wait 30000 text ログアウトしました。\nexpect frame main_mc 1\n", Screen::EndPage, kBackAndInAgain,
                  {"stay released: performer stream closed, own stream closed, camera and microphone detached, "
                   "connection closed"}},
        FaultCase{"serviceRestartMidStay", {}, Journey::InRoom, {"restart"},
                  "wait 60000 text ログアウトしました。\nexpect frame main_mc 1\n", Screen::EndPage, kBackAndInAgain,
                  {"stay released: performer stream closed"}},
        FaultCase{"settlementGarbage", {}, Journey::Buying, {"settlement", "garbage"},
                  "web tap-css a[href*=zoravel_point_356pts]\n"
                  "wait 60000 text 決済が正常に完了しなかった可能性があります。\n", Screen::WebPage,
                  "answer OK\nweb tap-css a[href*=zoravel_point_356pts]\nweb wait-text 30000 保有ポイント 1556\n",
                  {"settlement answered an unknown text"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
