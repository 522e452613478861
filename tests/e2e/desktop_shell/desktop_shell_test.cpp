// The desktop program as a person runs it, headless and in a window under the test's X
// server, driven by scripts that act as a user, against the real stand-in service (or
// none), checked through the screenshots and the transcript it writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

#include "tests/e2e/service_support/service_process.h"
#include "tests/support/test_store_key.h"

namespace {

// Colours of design/palette.json as they reach the screen.
constexpr QRgb kMist = 0xF4F2F7, kAccent = 0x23A99C, kAccentDeep = 0x18786F, kWhite = 0xFFFFFF;

QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

struct AppRun {
  int exitCode = -1;
  QString transcript;
  QString errors;
};

// The scripted performer alone on air (`lumo-service peers --member ""`) for one test.
class ScriptedPerformer {
 public:
  explicit ScriptedPerformer(const service_e2e::ServiceProcess& service) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(LUMO_SERVICE_EXE, {"peers", "--port-file", QString::fromStdString(service.portFile()), "--member", ""});
  }
  ~ScriptedPerformer() { (void)stop(); }
  bool started() { return process_.waitForStarted(10'000); }
  // Ends her run; whether she ended in time.
  bool stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    return process_.waitForFinished(10'000);
  }

 private:
  QProcess process_;
};

class DesktopShell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_e2e::qtApp(); }

  QTemporaryDir out;

  // Settings that point the app at `web` (by default a loopback port nobody listens on,
  // so no service of another run is ever reached) with its data in the output folder.
  QString settings(const QString& web = {}, const QString& trustFile = QString::fromStdString(service_e2e::trustFile()),
                   const char* name = "settings.json", const QJsonObject& more = {}) {
    const QString host = web.isEmpty() ? QStringLiteral("https://127.0.0.1:%1").arg(freePort()) : web;
    QFile file(out.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    QJsonObject values{{"webHost", host},
                       {"gatewayUrl", host + "/pelm/gateway"},
                       {"logHost", host},
                       {"pushHost", ""},  // no push channel
                       {"trustFile", trustFile},
                       {"dataDir", out.filePath("app-data")}};
    for (auto it = more.begin(); it != more.end(); ++it) values.insert(it.key(), it.value());
    file.write(QJsonDocument(values).toJson());
    return file.fileName();
  }
  // `lumo-service admin ARGS...` as an operator runs it: its exit code and output.
  std::pair<int, QString> admin(const service_e2e::ServiceProcess& service, const QStringList& args) {
    QProcess command;
    command.setProcessChannelMode(QProcess::MergedChannels);
    command.start(LUMO_SERVICE_EXE, QStringList{"admin", "--port-file", QString::fromStdString(service.portFile()),
                                                "--token-file", QString::fromStdString(service.tokenFile())} +
                                        args);
    EXPECT_TRUE(command.waitForFinished(20'000));
    return {command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1, QString::fromUtf8(command.readAll())};
  }
  // A loopback port that was free a moment ago.
  static int freePort() {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
  }

  std::unique_ptr<QProcess> start(const QString& platform, const QString& script, QStringList extra) {
    QFile file(out.filePath("script.txt"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    auto app = std::make_unique<QProcess>();
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    // Headless means no X server at all: the offscreen platform would draw through the one
    // in DISPLAY when it can.
    if (platform == "offscreen") env.remove("DISPLAY");
    // Under X the browser loads the GL driver, which is unloaded before leaks are reported,
    // so nothing can tell its allocations from ours; the headless runs check for leaks.
    if (platform == "xcb") env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    env.insert("LSAN_OPTIONS", "suppressions=" LUMO_LSAN_SUPPRESSIONS);
    app->setProcessEnvironment(env);
    if (!extra.contains("--settings")) extra << "--settings" << settings();
    app->start(LUMO_APP_EXE, QStringList{"--script", file.fileName(), "--out", out.path()} + extra);
    return app;
  }
  AppRun finish(QProcess& app, int limitMs = 90'000) {
    AppRun r;
    if (!app.waitForFinished(limitMs)) {
      app.kill();
      app.waitForFinished();
      ADD_FAILURE() << "lumo-app did not finish in time";
    } else {
      r.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    }
    r.errors = QString::fromUtf8(app.readAllStandardError());
    r.transcript = transcript();
    return r;
  }
  AppRun run(const QString& platform, const QString& script, QStringList extra = {}) {
    auto app = start(platform, script, std::move(extra));
    return finish(*app);
  }
  QString transcript() {
    QFile t(out.filePath("transcript.txt"));
    return t.open(QIODevice::ReadOnly) ? QString::fromUtf8(t.readAll()) : QString();
  }
  // Until the transcript holds `text` (or the app ended, or 60 s passed).
  bool transcriptReaches(const QString& text, QProcess& app) {
    for (int i = 0; i < 600; ++i) {
      if (transcript().contains(text)) return true;
      if (app.state() == QProcess::NotRunning) return false;
      app.waitForFinished(100);
    }
    return false;
  }

  QImage shot(const char* name) { return QImage(out.filePath(name)); }
  std::string serviceFolder() {
    EXPECT_TRUE(QDir().mkpath(out.filePath("service")));
    return out.filePath("service").toStdString();
  }
};

// The retry page: its button in the accent colour on the white card.
void expectRetryPage(const QImage& retry) {
  ASSERT_EQ(retry.size(), QSize(1080, 1920));
  EXPECT_EQ(rgb(retry, 20, 20), kMist);
  EXPECT_EQ(rgb(retry, 480, 720), kAccent);  // the warning sign
  EXPECT_EQ(rgb(retry, 300, 1200), kAccent);
  EXPECT_EQ(rgb(retry, 120, 700), kWhite);  // the card
}

constexpr const char* kRetryPage = "wait 20000 text 通信に失敗しました\nscreenshot retry.png\n";
constexpr const char* kTopPage = "web wait-text 60000 ようこそ\nsleep 800\nscreenshot top.png\n";
// The demo member logs in through the site's form by tapping and typing; the member page.
constexpr const char* kMemberLogin =
    "web tap 会員ログイン\nweb wait-text 20000 パスワード\n"
    "web tap-css input[name=id]\nweb type taro\n"
    "web tap-css input[name=pass]\nweb type taro-demo-2001\n"
    "web tap-css button[type=submit]\nweb wait-text 20000 保有ポイント\n";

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
  const QString script = QString(kTopPage) + kMemberLogin +
                         QString("web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
                                 "wait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n"
                                 "wait 60000 text ログアウトしました。\n");
  auto app = start("offscreen", script, {"--settings", settings(web)});
  ASSERT_TRUE(transcriptReaches("stamp picture: ct01_1 ", *app)) << transcript().toStdString();
  EXPECT_EQ(admin(service, {"end", "101"}).first, 0);
  const AppRun r = finish(*app);
  EXPECT_TRUE(r.transcript.contains("stamp domain: " + web + "/")) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("stamp picture not loaded")) << r.transcript.toStdString();
  EXPECT_TRUE(performer.stop());
}

// How many pixels of the area differ between two pictures of the same size.
int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
  int changed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (rgb(a, x, y) != rgb(b, x, y)) ++changed;
  return changed;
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
  const QString script = QString(kTopPage) + kMemberLogin +
                         QString("web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
                                 "wait 30000 text いらっしゃい\n"
                                 "tap main_mc.view_mc.footer_mc.speak_bt\nsleep 300\ntype こんにちは\nkey enter\n"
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
