// The desktop program as a person runs it, headless and in a window under the test's X
// server, driven by scripts that act as a user, against the real stand-in service (or
// none), checked through the screenshots and the transcript it writes.
#include <gtest/gtest.h>

#include "tests/e2e/desktop_shell/desktop_shell_fixture.h"

namespace {

using namespace desktop_shell;

TEST_F(DesktopShell, WithoutTheServiceTheStartScreenShowsTheRetryPageAndItsButtonsPressLook) {
  const AppRun r = run("offscreen", QString(kRetryPage) +
                                        "press main_mc.menu_mc.retry_bt\nscreenshot pressed.png\nmove 40 40\nrelease\n"
                                        "expect frame main_mc.menu_mc 3\n"
                                        // Retried, the check fails again and the page comes back.
                                        "tap main_mc.menu_mc.retry_bt\nwait 20000 text 通信に失敗しました\n"
                                        "key back\nsleep 200\n");
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectRetryPage(shot("retry.png"));
  EXPECT_EQ(rgb(shot("pressed.png"), 300, 1200), kAccentDeep);
  EXPECT_FALSE(r.transcript.contains("back key not consumed")) << "the app never leaves by itself";
}

TEST_F(DesktopShell, StartsByItselfAndRetryReachesTheTopPageOnceTheServiceRuns) {
  service_e2e::ServiceProcess service(serviceFolder());
  const int port = freePort();
  service.setHttpsPort(port);
  const QString web = QStringLiteral("https://127.0.0.1:%1").arg(port);
  auto app = start("offscreen", QString(kRetryPage) + "sleep 8000\ntap main_mc.menu_mc.retry_bt\n" + kTopPage,
                   {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("screenshot retry.png", *app)) << transcript().toStdString();
  ASSERT_TRUE(service.start()) << service.output();
  const AppRun r = finish(*app);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectRetryPage(shot("retry.png"));
  EXPECT_TRUE(r.transcript.contains("onWebComlete: " + web + "/?webview=android")) << r.transcript.toStdString();
  EXPECT_NE(rgb(shot("top.png"), 20, 20), kMist) << "the page covers the start screen";
}

TEST_F(DesktopShell, AMemberLogsInThroughTheSiteFormSendsAPhotoPicksARoomAndTheNextStartLogsHerInAgain) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  // The scripted performer on air, so that the member page offers her room.
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString web = QString::fromStdString(service.web());
  const QString login = QString(kTopPage) + kMemberLogin +
                        QString("sleep 500\n"
                        "screenshot member.png\n"
                        // The page asks the app for a photo; the member picks the screenshot.
                        "web tap 写真を送る\nweb wait-text 20000 写真を選ぶ\nweb tap 写真を選ぶ\nsleep 500\n"
                        "pick member.png\nweb wait-text 20000 この写真を送る\n"
                        "tap main_mc.ctr_mc.prev_bt\nweb wait-text 20000 保有ポイント\n"
                        // The room's button is a chat-login signal: the app takes it, the page stays.
                        "web wait-text 60000 チャットに入る\nweb tap チャットに入る\nsleep 1000\n"
                        "web wait-text 5000 チャットに入る\n");
  const QString config = settings(web);
  const AppRun first = run("offscreen", login, {"--settings", config});
  ASSERT_EQ(first.exitCode, 0) << first.transcript.toStdString() << first.errors.toStdString();
  EXPECT_TRUE(first.transcript.contains("changing: " + web + "/account/rooms.html")) << first.transcript.toStdString();
  EXPECT_FALSE(first.transcript.contains("taro-demo-2001")) << "no password in the transcript";
  EXPECT_NE(rgb(shot("member.png"), 20, 20), kMist);
  EXPECT_TRUE(first.transcript.contains("upload image: member.png 360x640")) << first.transcript.toStdString();
  EXPECT_TRUE(first.transcript.contains("room entry: performer 101 peeping false")) << first.transcript.toStdString();
  EXPECT_FALSE(first.transcript.contains("changed: " + web + "/notify/chat_login_member"));

  // The login was saved: the next start's first page is the automatic member login.
  const AppRun next = run("offscreen", "web wait-text 60000 保有ポイント\n", {"--settings", config});
  ASSERT_EQ(next.exitCode, 0) << next.transcript.toStdString() << next.errors.toStdString();
  EXPECT_TRUE(next.transcript.contains("changing: " + web + "/account/auto_login.html?webview=android"))
      << next.transcript.toStdString();
  EXPECT_FALSE(next.transcript.contains("taro-demo-2001"));
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, HerGreetingStampIsDrawnFromTheCataloguesPictures) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  // The scripted performer on air, so that the member page offers her room.
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString web = QString::fromStdString(service.web());
  const QString script = QString(kTopPage) + kMemberLogin + kEnterHerRoom +
                         QString("wait 60000 text ログアウトしました。\n");
  auto app = start("offscreen", script, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("stamp picture: ct01_1 ", *app)) << transcript().toStdString();
  EXPECT_EQ(admin(service, {"end", "101"}).first, 0);
  const AppRun r = finish(*app);
  EXPECT_TRUE(r.transcript.contains("stamp domain: " + web + "/")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("stamp picture not loaded")) << r.transcript.toStdString();
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, AMemberEntersHerRoomSeesHerMovingPictureChatsWithHerAndTheAdministratorsEndShowsTheTitlePage) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  // The scripted performer on air, so that the member page offers her room.
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString web = QString::fromStdString(service.web());
  const QString script = QString(kTopPage) + kMemberLogin +
                         QString("web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
                         "wait 30000 element main_mc.view_mc\n"
                         // Her greeting in the comment list: the stay runs and her picture plays.
                         "wait 30000 text いらっしゃい\nsleep 1000\nscreenshot chat-1.png\nsleep 1500\n"
                         "screenshot chat-2.png\n"
                         "tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype こんにちは\nkey enter\n"
                         "wait 10000 text > こんにちは\nwait 20000 text うんうん、それで？\n"
                         "screenshot answered.png\nlog the member has his answer\n"
                         "wait 60000 text ログアウトしました。\nexpect frame main_mc 1\nscreenshot ended.png\n");
  auto app = start("offscreen", script, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("the member has his answer", *app)) << transcript().toStdString();
  EXPECT_EQ(admin(service, {"end", "101"}).first, 0);
  const AppRun r = finish(*app);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_FALSE(r.transcript.contains("taro-demo-2001")) << "no password in the transcript";

  // Her picture moves: the video area (portrait, 4:3 or letterboxed 16:9, below the header) changes.
  const QImage one = shot("chat-1.png"), two = shot("chat-2.png");
  ASSERT_EQ(one.size(), QSize(1080, 1920));
  ASSERT_EQ(two.size(), one.size());
  const QRect video(0, 300, 1080, 400);
  EXPECT_GT(changedPixels(one, two, video), 1000);
  // The comment box below the picture changed with the member's line and her answer.
  EXPECT_GT(changedPixels(two, shot("answered.png"), QRect(0, 1000, 1080, 580)), 100);
  // The title page again, not the chat screen.
  EXPECT_EQ(rgb(shot("ended.png"), 20, 20), kMist);
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, AMemberLeavesHerRoomThroughTheLogoutConfirmationAndIsBackOnThePages) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  // The scripted performer on air, so that the member page offers her room.
  ScriptedPerformer performer(service);
  ASSERT_TRUE(performer.started());
  const QString script = QString(kTopPage) + kMemberLogin + kEnterHerRoom +
                         QString("tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype こんにちは\nkey enter\n"
                                 "wait 20000 text うんうん、それで？\n"
                                 "key back\nwait 5000 element main_mc.view_mc.menuTab\n"
                                 "expect frame main_mc.view_mc.menuTab 4\nscreenshot logout-confirmation.png\n"
                                 "tap main_mc.view_mc.menuTab.ok_bt\n"
                                 "wait 20000 text ログアウトしました。\nexpect frame main_mc 1\n"
                                 "tap main_mc.menu_mc.title_mc.exit_bt\nweb wait-text 20000 保有ポイント\n");
  const AppRun r = run("offscreen", script, {"--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  // The confirmation card covers the bottom of the chat screen in the panel's paper colour.
  EXPECT_EQ(rgb(shot("logout-confirmation.png"), 540, 1500), kWhite);
  EXPECT_TRUE(performer.stop());
}

TEST_F(DesktopShell, AMemberBuysPointsOnThePointsPageTheStoreSignsAndTheBalanceRisesOnce) {
  const auto storeKey = testing_support::makeTestStoreKey(out.filePath("store.key").toStdString());
  ASSERT_FALSE(storeKey.publicKeyBase64.empty());
  service_e2e::ServiceProcess service(serviceFolder());
  service.setStorePublicKey(storeKey.publicKeyBase64);
  ASSERT_TRUE(service.start()) << service.output();
  const QString config = settings(QString::fromStdString(service.web()), QString::fromStdString(service_e2e::trustFile()),
                                  "settings.json",
                                  {{"storeSigningKeyFile", QString::fromStdString(storeKey.privateKeyFile)},
                                   {"storePublicKey", QString::fromStdString(storeKey.publicKeyBase64)}});
  // Before the login no device of taro's is registered for pushes.
  EXPECT_NE(admin(service, {"push", "2001", "hello"}).first, 0);
  const QString script = QString(kTopPage) + kMemberLogin +
                         QString("web tap ポイント購入\nweb wait-text 20000 356ポイント\n"
                         "web tap-css a[href*=zoravel_point_356pts]\n"
                         // Settled, the page is loaded again and shows the new balance.
                         "web wait-text 30000 保有ポイント 1556\nsleep 500\nscreenshot bought.png\n");
  const AppRun r = run("offscreen", script, {"--settings", config});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_FALSE(r.transcript.contains("taro-demo-2001"));
  // The login registered the device: a push for taro now has a device to go to.
  const auto pushed = admin(service, {"push", "2001", "hello"});
  EXPECT_EQ(pushed.first, 0) << pushed.second.toStdString();
  // The settled purchase reached the attribution table once, with the product's price.
  const auto reports = admin(service, {"attribution"});
  ASSERT_EQ(reports.first, 0) << reports.second.toStdString();
  EXPECT_EQ(reports.second.count("\"eventToken\":\"cpay01\""), 1) << reports.second.toStdString();
  EXPECT_TRUE(reports.second.contains("\"revenue\":1000")) << reports.second.toStdString();
  EXPECT_TRUE(reports.second.contains("\"currency\":\"JPY\"")) << reports.second.toStdString();
}

TEST_F(DesktopShell, ALaterStartHandsItsLaunchStringToTheRunningApp) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const QString config = settings(QString::fromStdString(service.web()));
  auto running = start("offscreen", QString(kTopPage) + "sleep 6000\n", {"--settings", config});
  ASSERT_TRUE(transcriptReaches("screenshot top.png", *running)) << transcript().toStdString();
  // A browser link starts the program again with the same data folder: it hands over and ends.
  QProcess later;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.remove("DISPLAY");
  env.insert("LSAN_OPTIONS", "suppressions=" LUMO_LSAN_SUPPRESSIONS);
  later.setProcessEnvironment(env);
  later.start(LUMO_APP_EXE, {"--settings", config, "orvencast://chat?mode=m&id=taro&pass=taro-demo-2001&code=12&p=true"});
  ASSERT_TRUE(later.waitForFinished(30'000));
  EXPECT_EQ(later.exitCode(), 0) << later.readAllStandardError().toStdString();
  const AppRun r = finish(*running);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_TRUE(r.transcript.contains("Received Deep Link:\tLOGIN")) << r.transcript.toStdString();
  EXPECT_TRUE(r.transcript.contains("room entry: performer 12 peeping true")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("taro-demo-2001"));
}

TEST_F(DesktopShell, TheServicesTlsIsTrustedOnlyThroughTheSettingsCa) {
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const QString web = QString::fromStdString(service.web());
  const AppRun trusted = run("offscreen", kTopPage, {"--settings", settings(web)});
  EXPECT_EQ(trusted.exitCode, 0) << trusted.transcript.toStdString() << trusted.errors.toStdString();
  // Without the test CA the update check itself is refused: the retry page.
  const AppRun refused = run("offscreen", kRetryPage, {"--settings", settings(web, "", "untrusted.json")});
  EXPECT_EQ(refused.exitCode, 0) << refused.transcript.toStdString();
  EXPECT_FALSE(refused.transcript.contains("onWebComlete"));
}

TEST_F(DesktopShell, WindowUnderTheXServerShowsThePagesOverTheStartScreen) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X server (./dev test starts one)";
  service_e2e::ServiceProcess service(serviceFolder());
  ASSERT_TRUE(service.start()) << service.output();
  const AppRun r = run("xcb", QString(kTopPage) + "windowshot window.png\n",
                       {"--zoom", "0.5", "--settings", settings(QString::fromStdString(service.web()))});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  // What the window itself paints: the same screen at half size, the browser's own widget
  // over it.
  const QImage window = shot("window.png");
  ASSERT_EQ(window.size(), QSize(540, 960));
  EXPECT_EQ(rgb(window, 10, 10), rgb(shot("top.png"), 20, 20));
  EXPECT_NE(rgb(window, 10, 10), kMist);
}

TEST_F(DesktopShell, FailingWaitEndsTheRunAndNamesItsLine) {
  const AppRun r = run("offscreen", "# nothing shows this\nwait 300 text 存在しない文字列\nscreenshot never.png\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("FAILED line 2: text \"存在しない文字列\" did not show within the time limit"))
      << r.transcript.toStdString();
  EXPECT_FALSE(QFile::exists(out.filePath("never.png")));
}

TEST_F(DesktopShell, MisspeltElementInTheDesignIsNamedAtStart) {
  QTemporaryDir design;
  for (const auto& name : QDir(LUMO_DESIGN_SOURCE).entryList(QDir::Files)) {
    QFile in(QDir(LUMO_DESIGN_SOURCE).filePath(name));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    QByteArray text = in.readAll();
    if (name == "start_screen.json") text.replace("\"retry_bt\"", "\"retyr_bt\"");
    QFile copy(design.filePath(name));
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.write(text);
  }
  const AppRun r = run("offscreen", "log unreachable\n", {"--design", design.path()});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.errors.contains("main_mc.menu_mc.retry_bt is missing (did you mean retyr_bt?)")) << r.errors.toStdString();
}

TEST_F(DesktopShell, PlaceholderRunHasNoBrowser) {
  const AppRun r = run("offscreen", QString(kRetryPage) + "web wait-load 1000\n", {"--web-placeholder"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("FAILED line 3: this run has no browser (--web-placeholder)")) << r.transcript.toStdString();
  expectRetryPage(shot("retry.png"));
}

TEST_F(DesktopShell, ASettingsFileWithAWrongValueEndsTheProgramWithOneLineNamingTheKeyAndTouchesNoStore) {
  const QString data = out.filePath("untouched-data");
  QFile bad(out.filePath("bad-settings.json"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write(QJsonDocument(QJsonObject{{"dataDir", data}, {"webHost", 5}}).toJson());
  bad.close();
  const AppRun r = run("offscreen", "log starting\n", {"--settings", bad.fileName()});
  EXPECT_EQ(r.exitCode, 2);
  const QStringList lines = r.errors.split('\n', Qt::SkipEmptyParts).filter("lumo-app:");
  ASSERT_EQ(lines.size(), 1) << r.errors.toStdString();
  EXPECT_TRUE(lines.front().contains("'webHost'")) << lines.front().toStdString();
  EXPECT_FALSE(QDir(data).exists());
}

TEST_F(DesktopShell, BadScriptIsRefusedBeforeTheAppStarts) {
  const AppRun r = run("offscreen", "log starting\ntapp main_mc.menu_mc.update_bt\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.errors.contains("line 2: unknown command \"tapp\"")) << r.errors.toStdString();
}

}  // namespace
