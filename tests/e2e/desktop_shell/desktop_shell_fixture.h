#pragma once
// The fixture of the desktop program's end-to-end tests: the app started headless or in a
// window with a script that acts as a user, its settings pointing at the stand-in service
// (or at nobody), the scripted performer and the administrator's command.
#include <gtest/gtest.h>

#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <iostream>
#include <memory>
#include <vector>

#include "tests/e2e/service_support/service_process.h"
#include "tests/support/test_store_key.h"

namespace desktop_shell {

// Colours of design/palette.json as they reach the screen.
constexpr QRgb kMist = 0xF4F2F7, kAccent = 0x23A99C, kAccentDeep = 0x18786F, kWhite = 0xFFFFFF;

inline QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// The marker square of the desktop's front synthetic camera (desktop_media_devices.cpp).
constexpr QRgb kFrontCameraMarker = 0xFF3388;

// The pixels of `area` close to `colour` (the drawing's scaling blurs edges).
inline int pixelsNear(const QImage& image, QRgb colour, const QRect& area) {
  int count = 0;
  const QRect inside = area.intersected(image.rect());
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) {
      const QRgb p = rgb(image, x, y);
      if (std::abs(qRed(p) - qRed(colour)) < 12 && std::abs(qGreen(p) - qGreen(colour)) < 12 &&
          std::abs(qBlue(p) - qBlue(colour)) < 12)
        ++count;
    }
  return count;
}

// How many pixels of the area differ between two pictures of the same size.
inline int changedPixels(const QImage& a, const QImage& b, const QRect& area) {
  int changed = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x)
      if (rgb(a, x, y) != rgb(b, x, y)) ++changed;
  return changed;
}

struct AppRun {
  int exitCode = -1;
  QString transcript;
  QString errors;
};

// What a hostile member's attack may never achieve in a run: its megabyte line is cut (and
// said so), only catalogue stamp names are fetched, no link is opened.
inline void expectAttackContained(const AppRun& r) {
  EXPECT_TRUE(r.transcript.contains("chat line cut: 1048576 bytes of text")) << r.transcript.toStdString();
  for (const QString& line : r.transcript.split('\n'))
    if (line.contains("stamp picture")) {
      EXPECT_TRUE(QRegularExpression(R"(stamp picture(?: not loaded)?: ct\d\d_\d+[ :])").match(line).hasMatch())
          << line.toStdString();
    }
  EXPECT_FALSE(r.transcript.contains("system browser")) << r.transcript.toStdString();
}

// What every finished run must hold: no sanitizer report, and the password its user typed
// in neither the transcript nor the debug output.
inline void expectCleanRun(const AppRun& r, const char* password) {
  for (const char* report : {"AddressSanitizer", "LeakSanitizer", "runtime error:"})
    EXPECT_FALSE(r.errors.contains(report)) << r.errors.toStdString();
  EXPECT_FALSE(r.transcript.contains(password)) << "no password in the transcript";
  EXPECT_FALSE(r.errors.contains(password)) << "no password in the debug output";
}

// `lumo-service peers ARGS...` for one test: scripted people in a room.
class ScriptedPeers {
 public:
  ScriptedPeers(const service_e2e::ServiceProcess& service, const QStringList& args) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(LUMO_SERVICE_EXE, QStringList{"peers", "--port-file", QString::fromStdString(service.portFile())} + args);
  }
  ~ScriptedPeers() { (void)stop(); }
  bool started() { return process_.waitForStarted(10'000); }
  // Ends their run; whether they ended in time.
  bool stop() {
    if (process_.state() == QProcess::NotRunning) return true;
    process_.terminate();
    return process_.waitForFinished(10'000);
  }
  QString output() { return QString::fromUtf8(process_.readAll()); }
  QProcess& process() { return process_; }

 private:
  QProcess process_;
};

// The scripted performer alone on air (`lumo-service peers --member ""`).
class ScriptedPerformer : public ScriptedPeers {
 public:
  explicit ScriptedPerformer(const service_e2e::ServiceProcess& service) : ScriptedPeers(service, {"--member", ""}) {}
};

class DesktopShell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_e2e::qtApp(); }

  QTemporaryDir out;

  // LUMO_E2E_KEEP=1 keeps each test's screenshots and transcript to look at.
  DesktopShell() {
    if (qEnvironmentVariableIsSet("LUMO_E2E_KEEP")) {
      out.setAutoRemove(false);
      std::cerr << "output kept in " << out.path().toStdString() << "\n";
    }
  }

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
  // Once a fault's failure shows: the fault cleared, the rest of the script run to its end,
  // every expected line in the transcript and the run clean.
  AppRun finishAfterFault(const service_e2e::ServiceProcess& service, QProcess& app,
                          const std::vector<const char*>& transcriptHas, const char* password) {
    const auto cleared = admin(service, {"fault", "clear"});
    EXPECT_EQ(cleared.first, 0) << cleared.second.toStdString();
    const AppRun r = finish(app, 240'000);
    EXPECT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
    for (const char* line : transcriptHas)
      EXPECT_TRUE(r.transcript.contains(line)) << line << "\n" << r.transcript.toStdString();
    expectCleanRun(r, password);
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
inline void expectRetryPage(const QImage& retry) {
  ASSERT_EQ(retry.size(), QSize(1080, 1920));
  EXPECT_EQ(rgb(retry, 20, 20), kMist);
  EXPECT_EQ(rgb(retry, 480, 720), kAccent);  // the warning sign
  EXPECT_EQ(rgb(retry, 300, 1200), kAccent);
  EXPECT_EQ(rgb(retry, 120, 700), kWhite);  // the card
}

// The resident memory of a running process, from /proc, in kB (0 when unreadable).
inline long residentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const QString text = QString::fromUtf8(status.readAll());
  const auto match = QRegularExpression(R"(VmRSS:\s+(\d+) kB)").match(text);
  return match.hasMatch() ? match.captured(1).toLong() : 0;
}

// The time stamp (ms since the script began) of the transcript's line holding `text`, or -1.
inline long long stampOf(const QString& transcript, const QString& text) {
  for (const QString& line : transcript.split('\n'))
    if (line.contains(text)) return line.section(" ms", 0, 0).trimmed().toLongLong();
  return -1;
}

inline constexpr const char* kRetryPage = "wait 20000 text 通信に失敗しました\nscreenshot retry.png\n";
inline constexpr const char* kTopPage = "web wait-text 60000 ようこそ\nsleep 800\nscreenshot top.png\n";
// The demo member logs in through the site's form by tapping and typing; the member page.
inline constexpr const char* kMemberLogin =
    "web tap 会員ログイン\nweb wait-text 20000 パスワード\n"
    "web tap-css input[name=id]\nweb type taro\n"
    "web tap-css input[name=pass]\nweb type taro-demo-2001\n"
    "web tap-css button[type=submit]\nweb wait-text 20000 保有ポイント\n";
// From the member page into the scripted performer's room, until her greeting is shown.
inline constexpr const char* kEnterHerRoom =
    "web wait-text 60000 チャットに入る\nweb tap チャットに入る\n"
    "wait 30000 element main_mc.view_mc\nwait 30000 text いらっしゃい\n";

// The performer sakura (102) from the top page to the site's performer page.
inline constexpr const char* kPerformerPage =
    "web wait-text 60000 ようこそ\nweb tap 出演者の方はこちら\nweb wait-text 20000 出演者ログイン\n"
    "web tap-css input[name=id]\nweb type sakura\n"
    "web tap-css input[name=pass]\nweb type sakura-demo-102\n"
    "web tap-css button[type=submit]\nweb wait-text 20000 チャットを開始\n";
// From the performer page to the performer screen on a break.
inline constexpr const char* kPerformerStart =
    "web tap チャットを開始\nwait 30000 element main_mc.pview_mc\nwait 30000 text 準備でき次第お仕事開始を押して下さい\n";
// From the performer screen on a break to on air.
inline constexpr const char* kPerformerOnAir =
    "tap main_mc.pview_mc.start_mc.start_bt\nwait 10000 text お仕事開始。頑張って下さいね♪\n";

}  // namespace desktop_shell
