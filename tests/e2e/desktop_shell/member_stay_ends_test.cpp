// How a member's stay ends in the running app when he does not leave by himself: her ban,
// his points running out; and the whole stay in the app's window under the X server.
// The room charges every second in tests, so the demo member's 1,200 points and five free
// minutes last about 25 s.
#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

// The end page on screen 1, its button back to the pages.
constexpr const char* kBackToThePages =
    "expect frame main_mc 1\nscreenshot ended.png\n"
    "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 保有ポイント\n";

TEST_F(DesktopShell, HerBanEndsTheMembersStayOnTheTitlePageWithTheBanText) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  auto app = start("offscreen",
                   QString(kTopPage) + kMemberLogin + kEnterHerRoom + "log in her room\n" +
                       "wait 30000 text 女性がバン機能を使用したため、ログアウトしました。\n" + kBackToThePages,
                   {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_TRUE(transcriptReaches("log in her room", *app)) << transcript().toStdString();
  EXPECT_EQ(admin(service, {"ban", "2001"}).first, 0);
  const AppRun r = finish(*app);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  // Everything of the stay is let go: her stream no longer plays into the screen.
  EXPECT_TRUE(r.transcript.contains("stay released")) << r.transcript.toStdString();
  EXPECT_EQ(rgb(shot("ended.png"), 20, 20), kMist);
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, AMemberWhosePointsRunOutLandsOnThePointsOutText) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const AppRun r = run("offscreen",
                       QString(kTopPage) + kMemberLogin + kEnterHerRoom +
                           "wait 60000 text ポイント切れによりログアウトしました。\n" + kBackToThePages,
                       {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_TRUE(r.transcript.contains("stay released")) << r.transcript.toStdString();
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, TheWholeStayRunsInTheWindowUnderTheXServer) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X server (./dev test starts one)";
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const AppRun r = run("xcb",
                       QString(kTopPage) + kMemberLogin + kEnterHerRoom +
                           "sleep 1000\nwindowshot room.png\n"
                           "tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype こんにちは\nkey enter\n"
                           "wait 20000 text うんうん、それで？\n"
                           "key back\nwait 5000 element main_mc.view_mc.menuTab\ntap main_mc.view_mc.menuTab.ok_bt\n"
                           "wait 20000 text ログアウトしました。\n" +
                           kBackToThePages,
                       {"--zoom", "0.5", "--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  // The window paints the chat screen at half size: the header's dark bar and her picture.
  const QImage room = shot("room.png");
  ASSERT_EQ(room.size(), QSize(540, 960));
  EXPECT_NE(rgb(room, 270, 200), rgb(room, 270, 20)) << "her picture under the header";
  EXPECT_TRUE(performer.stop());
}

}  // namespace
