// Each stage of a performer's journey broken on purpose in the real service while the real
// app runs headless as her: the app must end on the right screen with the right text, no
// loading indicator left up, camera, microphone and streams released, no crash and no
// sanitizer report; once the fault is cleared a new login in the same run works at once.
#include <gtest/gtest.h>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

// Where the fault is set: on the site's performer page before she starts her stay, on the
// performer screen on a break, on air, or on air in a two-shot with a scripted member.
enum class Journey { PerformerPage, OnBreak, OnAir, TwoShot };
// What she sees once the failure is on the screen.
enum class Screen { EndPage, PerformerScreen };

constexpr const char* kLost = "wait 30000 text サーバーから切断されました。\nexpect frame main_mc 1\n";
// She starts her stay from the performer page and it cannot be set up.
constexpr const char* kStartsNotConnected =
    "web tap チャットを開始\nwait 45000 text 接続できませんでした\nexpect frame main_mc 1\n";
// The end page's exit back to the pages, and a new stay on air.
const QString kBackAndOnAirAgain = QString("tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 チャットを開始\n") +
                                   kPerformerStart + kPerformerOnAir;
// A stay that went on: her logout (on air it takes a break, on a break it asks), and a new one.
const QString kLogoutAndOnAirAgain =
    QString("tap main_mc.pview_mc.logout_bt\nwait 10000 text 準備でき次第お仕事開始を押して下さい\n"
            "tap main_mc.pview_mc.logout_bt\nwait 5000 element main_mc.pview_mc.message_mc\n"
            "tap main_mc.pview_mc.message_mc.ok_bt\nwait 20000 text ログアウトしました。\n") +
    kBackAndOnAirAgain;

struct PerformerFaultCase {
  const char* name;
  Journey journey;
  QStringList fault;  // `admin fault ...` once there; "restart": the service restarts
  QString shows;      // what she does and sees until the failure is on the screen
  Screen screen;
  QString recovers;   // after the fault is cleared, in the same run
  std::vector<const char*> transcriptHas;
};
void PrintTo(const PerformerFaultCase& c, std::ostream* os) { *os << c.name; }

class PerformerFaultTable : public DesktopShell, public ::testing::WithParamInterface<PerformerFaultCase> {};

QString journeyScript(Journey journey) {
  switch (journey) {
    case Journey::PerformerPage: return kPerformerPage;
    case Journey::OnBreak: return QString(kPerformerPage) + kPerformerStart;
    case Journey::OnAir: return QString(kPerformerPage) + kPerformerStart + kPerformerOnAir;
    case Journey::TwoShot:
      // The scripted member asks on his second turn.
      return QString(kPerformerPage) + kPerformerStart + kPerformerOnAir +
             "wait 120000 element main_mc.pview_mc.message_mc\nwait 2000 text さんから2SHOTのお誘いです\n"
             "tap main_mc.pview_mc.message_mc.ok_bt\n"
             "wait 20000 text 2SHOTへ移行\nexpect frame main_mc.pview_mc.status_mc 2\n";
  }
  return {};
}

TEST_P(PerformerFaultTable, HerAppEndsOnTheRightScreenAndANewLoginWorksOnceCleared) {
  const PerformerFaultCase& c = GetParam();
  service_e2e::ServiceProcess service(serviceFolder());
  service.setHttpsPort(freePort());  // a restart keeps the address the app has
  service.setChargeIntervalSeconds(60);
  ASSERT_TRUE(service.start()) << service.output();
  std::unique_ptr<ScriptedPeers> member;
  if (c.journey == Journey::TwoShot) {
    member = std::make_unique<ScriptedPeers>(service, QStringList{"--performer", "", "--room", "102", "--member", "daiki:twoshot"});
    ASSERT_TRUE(member->started());
  }
  const bool restart = c.fault == QStringList{"restart"};
  const QString script = journeyScript(c.journey) + "log the fault comes now\nsleep 3000\n" + c.shows +
                         "expect hidden busy\nscreenshot failed.png\nlog the failure is shown\n" +
                         (restart ? "sleep 15000\n" : "sleep 3000\n") + c.recovers + "expect hidden busy\n";
  auto app = start("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_TRUE(transcriptReaches("the fault comes now", *app)) << transcript().toStdString();
  if (restart) {
    // The whole service goes away while she is on air and comes back on the same address.
    EXPECT_EQ(service.stop(), 0);
    ASSERT_TRUE(service.start()) << service.output();
  } else {
    const auto set = admin(service, QStringList{"fault"} + c.fault);
    ASSERT_EQ(set.first, 0) << set.second.toStdString();
  }
  ASSERT_TRUE(transcriptReaches("the failure is shown", *app)) << transcript().toStdString();
  finishAfterFault(service, *app, c.transcriptHas, "sakura-demo-102");
  const QImage failed = shot("failed.png");
  switch (c.screen) {
    case Screen::EndPage:
      ASSERT_EQ(failed.size(), QSize(1080, 1920)) << "back in portrait";
      EXPECT_EQ(rgb(failed, 20, 20), kMist) << "the title page, not the pages over it";
      break;
    case Screen::PerformerScreen: EXPECT_GT(failed.width(), failed.height()) << "her landscape screen"; break;
  }
  // Set LUMO_SCREENSHOT_DIR to keep what she saw.
  if (const QString keep = qEnvironmentVariable("LUMO_SCREENSHOT_DIR"); !keep.isEmpty())
    QFile::copy(out.filePath("failed.png"), QDir(keep).filePath(QString("performer-fault-%1.png").arg(c.name)));
}

// Released on air: what a lost stay on air lets go of.
constexpr const char* kReleasedOnAir = "stay released: camera and microphone detached, own stream closed";

// Every stage she goes through once, with its most telling kind.
INSTANTIATE_TEST_SUITE_P(
    Stages, PerformerFaultTable,
    ::testing::Values(
        // Her login's gateway calls: without her options or the media server there is no stay;
        // the forbidden words and her profile line are not needed for one.
        PerformerFaultCase{"optionItems500", Journey::PerformerPage, {"getPerformerOptionItems", "500"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: "}},
        PerformerFaultCase{"fcsGarbage", Journey::PerformerPage, {"getFCS", "garbage"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: no media server: "}},
        PerformerFaultCase{"fcsSilent", Journey::PerformerPage, {"getFCS", "silent"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: no registration within the entry's time limit"}},
        PerformerFaultCase{"illegalWordClose", Journey::PerformerPage, {"getIllegalWord", "close"},
                           QString(kPerformerStart) + kPerformerOnAir, Screen::PerformerScreen, kLogoutAndOnAirAgain,
                           {"stay released: "}},
        PerformerFaultCase{"performerStatus500", Journey::PerformerPage, {"getPerformerStatus", "500"},
                           QString(kPerformerStart) + kPerformerOnAir, Screen::PerformerScreen, kLogoutAndOnAirAgain,
                           {"stay released: "}},
        PerformerFaultCase{"handshakeGarbage", Journey::PerformerPage, {"handshake", "garbage"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: "}},
        PerformerFaultCase{"connectClose", Journey::PerformerPage, {"performer-connect", "close"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: ", "connection closed"}},
        PerformerFaultCase{"connect500", Journey::PerformerPage, {"performer-connect", "500"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer connect refused: ng"}},
        // The held link is found silent before the entry's time limit runs out.
        PerformerFaultCase{"registrationSilent", Journey::PerformerPage, {"performer-registration", "silent"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain,
                           {"rtmp: nothing from the server for 20 s; the connection counts as lost",
                            "performer stay entry failed: the connection closed before registration", "connection closed"}},
        PerformerFaultCase{"registrationGarbage", Journey::PerformerPage, {"performer-registration", "garbage"},
                           kStartsNotConnected, Screen::EndPage,
                           kBackAndOnAirAgain, {"performer stay entry failed: her registration record is no object"}},
        // Her stream is published again at each start of work.
        PerformerFaultCase{"publish500", Journey::OnBreak, {"performer-publish", "500"},
                           QString("tap main_mc.pview_mc.start_mc.start_bt\n") + kLost, Screen::EndPage, kBackAndOnAirAgain,
                           {"performer stream refused: NetStream.Publish.BadName", kReleasedOnAir}},
        PerformerFaultCase{"midStayClose", Journey::OnAir, {"performer-midstay", "close"}, kLost, Screen::EndPage,
                           kBackAndOnAirAgain, {kReleasedOnAir}},
        PerformerFaultCase{"midStayGarbage", Journey::OnAir, {"performer-midstay", "garbage"}, kLost, Screen::EndPage,
                           kBackAndOnAirAgain, {kReleasedOnAir}},
        // The room stops answering but leaves the link open: the silence closes it, and the
        // next check finds it gone.
        PerformerFaultCase{"midStaySilent", Journey::OnAir, {"performer-midstay", "silent"},
                           "wait 60000 text サーバーから切断されました。\nexpect frame main_mc 1\n", Screen::EndPage,
                           kBackAndOnAirAgain,
                           {"rtmp: nothing from the server for 20 s; the connection counts as lost", kReleasedOnAir}},
        PerformerFaultCase{"midStayCloseInATwoShot", Journey::TwoShot, {"performer-midstay", "close"}, kLost,
                           Screen::EndPage, kBackAndOnAirAgain, {kReleasedOnAir, "partner stream closed"}},
        PerformerFaultCase{"serviceRestartOnAir", Journey::OnAir, {"restart"}, kLost, Screen::EndPage,
                           // Her chat login is the app's own: it works on the service come back.
                           kBackAndOnAirAgain,
                           {kReleasedOnAir}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
