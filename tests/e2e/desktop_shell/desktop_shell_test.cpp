// The desktop program as a person runs it: headless and in a window under the test's X
// server, driven by scripts, checked through the screenshots it writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// Colours of design/palette.json as they reach the screen.
constexpr QRgb kMist = 0xF4F2F7, kBrand = 0xE8507A, kBrandDeep = 0xB83A5E, kAccent = 0x23A99C, kWhite = 0xFFFFFF;

// A page of the test: a big block of one colour and a line of Japanese text under it.
QString blockPage(const char* colour, const char* text) {
  return QStringLiteral("<!doctype html><html><head><meta charset=\"utf-8\"><style>body{margin:0;background:#fff}"
                        "#block{background:%1;height:200px;margin:10px}p{font-size:24px;margin:10px}</style></head>"
                        "<body><div id=\"block\"></div><p>%2</p></body></html>")
      .arg(colour, text);
}

constexpr QRgb kPageBlue = 0x2A6FDB, kPageGreen = 0x3C9A3C;

struct AppRun {
  int exitCode = -1;
  QString transcript;
  QString errors;
};

class DesktopShell : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static int argc = 1;
    static char name[] = "desktop_shell_e2e";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
  }

  QTemporaryDir out;

  AppRun run(const QString& platform, const QString& script, QStringList extra = {}) {
    QFile file(out.filePath("script.txt"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script.toUtf8());
    file.close();
    QProcess app;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", platform);
    // Headless means no X server at all: the offscreen platform would draw through the one
    // in DISPLAY when it can.
    if (platform == "offscreen") env.remove("DISPLAY");
    // Under X the browser loads the GL driver, which is unloaded before leaks are reported,
    // so nothing can tell its allocations from ours; the headless runs check for leaks.
    if (platform == "xcb") env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":detect_leaks=0");
    env.insert("LSAN_OPTIONS", "suppressions=" LUMO_LSAN_SUPPRESSIONS);
    app.setProcessEnvironment(env);
    QStringList args{"--script", file.fileName(), "--out", out.path()};
    app.start(LUMO_APP_EXE, args + extra);
    AppRun r;
    if (!app.waitForFinished(60'000)) {
      app.kill();
      app.waitForFinished();
      ADD_FAILURE() << "lumo-app did not finish within 60 s";
      return r;
    }
    r.exitCode = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    r.errors = QString::fromUtf8(app.readAllStandardError());
    QFile t(out.filePath("transcript.txt"));
    if (t.open(QIODevice::ReadOnly)) r.transcript = QString::fromUtf8(t.readAll());
    return r;
  }

  QImage shot(const char* name) { return QImage(out.filePath(name)); }
  // Writes a page into the output folder and gives its file: address.
  QString page(const QString& name, const QString& html) {
    QFile file(out.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(html.toUtf8());
    return QUrl::fromLocalFile(file.fileName()).toString();
  }
  static QRgb rgb(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }
};

constexpr const char* kStartScreenTour = R"(
wait 5000 text 読み込み中
screenshot start.png
state update
press main_mc.menu_mc.update_bt
screenshot pressed.png
release
state retry
wait 2000 element main_mc.menu_mc.retry_bt
screenshot retry.png
tap main_mc.menu_mc.retry_bt
expect frame main_mc.menu_mc 1
rotate landscape
wait 2000 text 読み込み中
screenshot landscape.png
)";

void expectStartScreens(const QImage& start, const QImage& pressed, const QImage& retry) {
  ASSERT_EQ(start.size(), QSize(1080, 1920));
  EXPECT_EQ(start.pixel(20, 20) & 0xFFFFFF, kMist);
  EXPECT_EQ(start.pixel(430, 600) & 0xFFFFFF, kBrand);  // the logo's tile, left of its bubble
  // Pressed, the update button shows its second frame; the pill's left end is clear of its label.
  EXPECT_EQ(pressed.pixel(300, 1200) & 0xFFFFFF, kBrandDeep);
  EXPECT_EQ(retry.pixel(300, 1200) & 0xFFFFFF, kAccent);
  EXPECT_EQ(retry.pixel(120, 700) & 0xFFFFFF, kWhite);  // the card
}

TEST_F(DesktopShell, HeadlessScriptedRunWritesTheStartScreens) {
  const AppRun r = run("offscreen", kStartScreenTour);
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  EXPECT_TRUE(r.transcript.contains("app: retry_bt released"));
  EXPECT_TRUE(r.transcript.contains("done: every command passed"));
  expectStartScreens(shot("start.png"), shot("pressed.png"), shot("retry.png"));
  const QImage landscape = shot("landscape.png");
  ASSERT_EQ(landscape.size(), QSize(1920, 1080));
  EXPECT_EQ(rgb(landscape, 960, 20), kMist);    // the canvas, fitted to the height and centred
  EXPECT_EQ(rgb(landscape, 100, 540), kWhite);  // the stage beside it
}

TEST_F(DesktopShell, WindowUnderTheXServerShowsTheStartScreen) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no X server (./dev test starts one)";
  const QString first = page("first.html", blockPage("#2A6FDB", "ようこそ"));
  const AppRun r = run("xcb", QString(kStartScreenTour) + "rotate portrait\nstate update\nwindowshot window.png\n" +
                                  "state loading\nweb show 0 1000 1080 920\nweb open " + first + "\nweb wait-load 20000\n" +
                                  "web wait-text 20000 ようこそ\nwindowshot web.png\n",
                       {"--zoom", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectStartScreens(shot("start.png"), shot("pressed.png"), shot("retry.png"));
  EXPECT_EQ(shot("landscape.png").size(), QSize(1920, 1080));
  // What the window itself paints: the same screen at half size.
  const QImage window = shot("window.png");
  ASSERT_EQ(window.size(), QSize(540, 960));
  EXPECT_EQ(rgb(window, 10, 10), kMist);
  EXPECT_EQ(rgb(window, 150, 600), kBrand);
  // The browser's own widget lies over its rectangle at the window's zoom, its page laid out
  // as on the phone.
  const QImage web = shot("web.png");
  EXPECT_EQ(rgb(web, 215, 300), kBrand);  // the logo above it
  EXPECT_EQ(rgb(web, 270, 650), kPageBlue);
  EXPECT_EQ(rgb(web, 8, 510), kWhite);  // the page's margin, 10 CSS pixels at 1.5 window pixels
  EXPECT_EQ(rgb(web, 20, 520), kPageBlue);
}

TEST_F(DesktopShell, LogoutStateShowsTheHtmlMessage) {
  const AppRun r = run("offscreen", "state title ポイント切れによりログアウトしました。<br><br>ご利用ありがとうございました。\n"
                                 "wait 2000 text ログアウトしました。\nscreenshot title.png\n"
                                 "tap main_mc.menu_mc.title_mc.exit_bt\nwait 2000 text 読み込み中\n");
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString();
  const QImage title = shot("title.png");
  EXPECT_EQ(rgb(title, 300, 1250), kBrand);  // exit_bt
  int ink = 0;  // the two lines of the message, drawn dark on the card
  for (int y = 790; y < 1050; ++y)
    for (int x = 130; x < 950; ++x) ink += qGray(title.pixel(x, y)) < 100;
  EXPECT_GT(ink, 2000);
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

TEST_F(DesktopShell, WebViewShowsItsPageInTheScreenshotAndKeepsItWhenANavigationIsCancelled) {
  const QString first = page("first.html", blockPage("#2A6FDB", "ようこそ、ページの世界へ"));
  const QString next = page("next.html", blockPage("#3C9A3C", "次のページです"));
  page("signal.html", blockPage("#D03030", "合図のページ"));
  // The web view covers the lower half of the screen; the logo stays in sight above it.
  const AppRun r = run("offscreen", "wait 5000 text 読み込み中\n"
                                    "web show 0 1000 1080 920\n"
                                    "web open " + first + "\n"
                                    "web wait-load 20000\n"
                                    "web wait-text 20000 ようこそ\n"
                                    "screenshot first.png\n"
                                    "web refuse ?signal\n"
                                    "web run location.href = 'signal.html?signal=1'\n"
                                    "web wait-refused 5000 signal.html?signal=1\n"
                                    "screenshot kept.png\n"
                                    "web open " + next + "\n"
                                    "web wait-load 20000\n"
                                    "web wait-text 20000 次のページ\n"
                                    "screenshot next.png\n"
                                    // Had the cancelled page opened, one step back would show it.
                                    "web back\n"
                                    "web wait-text 20000 ようこそ\n"
                                    "screenshot back.png\n");
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  const QString signal = QString(first).replace("first.html", "signal.html?signal=1");
  EXPECT_TRUE(r.transcript.contains("web: cancelled navigation to " + signal)) << r.transcript.toStdString();
  EXPECT_FALSE(r.transcript.contains("web: navigating to " + signal));

  const QImage shown = shot("first.png");
  ASSERT_EQ(shown.size(), QSize(1080, 1920));
  EXPECT_EQ(rgb(shown, 20, 20), kMist);      // the app's own screen above the web view
  EXPECT_EQ(rgb(shown, 430, 600), kBrand);   // its logo
  EXPECT_EQ(rgb(shown, 540, 1300), kPageBlue);  // the page's block, at three phone pixels per CSS pixel
  EXPECT_EQ(rgb(shown, 10, 1900), kWhite);   // the page's own background at the bottom
  int ink = 0;  // the Japanese line under the block
  for (int y = 1660; y < 1760; ++y)
    for (int x = 30; x < 1050; ++x) ink += qGray(shown.pixel(x, y)) < 100;
  EXPECT_GT(ink, 3000);

  for (const char* name : {"kept.png", "back.png"}) {
    const QImage same = shot(name);
    EXPECT_EQ(rgb(same, 540, 1300), kPageBlue) << name;
  }
  const QImage moved = shot("next.png");
  EXPECT_EQ(rgb(moved, 540, 1300), kPageGreen);
  EXPECT_EQ(rgb(moved, 430, 600), kBrand);
}

// The stand-in service's HTTPS site, signed by the local test CA, in the browser view: it
// opens when the settings trust that CA and is refused when they name no extra trust.
TEST_F(DesktopShell, WebViewTrustsTheSettingsCaAndNoOtherIssuer) {
  const QString certs = qEnvironmentVariable("LUMO_CERTS", qEnvironmentVariable("LUMO_SOURCE_DIR") + "/.local/certs");
  ASSERT_TRUE(QFile::exists(certs + "/ca.pem")) << "no local test CA; run ./dev setup";
  QProcess service;
  const QString ports = out.filePath("ports.json");
  service.start(LUMO_SERVICE_EXE, {"--data-dir", out.filePath("service"), "--https-port", "0", "--rtmps-port", "0",
                                   "--port-file", ports});
  ASSERT_TRUE(service.waitForStarted(10'000));
  for (int i = 0; i < 300 && !QFile::exists(ports) && service.state() == QProcess::Running; ++i) QThread::msleep(50);
  QFile portFile(ports);
  ASSERT_TRUE(portFile.open(QIODevice::ReadOnly)) << service.readAllStandardError().toStdString();
  const QString web = QJsonDocument::fromJson(portFile.readAll()).object().value("web").toString();
  ASSERT_TRUE(web.startsWith("https://127.0.0.1:")) << web.toStdString();

  auto settings = [&](const char* name, const QString& trustFile) {
    QFile file(out.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"trustFile", trustFile}}).toJson());
    return file.fileName();
  };
  const QString script = "web show\nweb open " + web + "/?webview=android\nweb wait-load 20000\n"
                         "web wait-text 20000 ようこそ\nscreenshot top.png\n";
  const AppRun trusted = run("offscreen", script, {"--settings", settings("trusted.json", certs + "/ca.pem")});
  const AppRun refused = run("offscreen", script, {"--settings", settings("untrusted.json", "")});
  service.terminate();
  ASSERT_TRUE(service.waitForFinished(10'000));

  EXPECT_EQ(trusted.exitCode, 0) << trusted.transcript.toStdString() << trusted.errors.toStdString();
  EXPECT_EQ(refused.exitCode, 1) << refused.transcript.toStdString();
  EXPECT_TRUE(refused.transcript.contains("ERR_CERT_AUTHORITY_INVALID")) << refused.transcript.toStdString();
}

TEST_F(DesktopShell, PageThatCannotLoadFailsTheWait) {
  const AppRun r = run("offscreen", "web open " + QUrl::fromLocalFile(out.filePath("missing.html")).toString() +
                                        "\nweb wait-load 20000\nscreenshot never.png\n");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("FAILED line 2: the page did not load: ")) << r.transcript.toStdString();
  EXPECT_FALSE(QFile::exists(out.filePath("never.png")));
}

TEST_F(DesktopShell, PlaceholderRunHasNoBrowser) {
  const AppRun r = run("offscreen", "web show\nscreenshot place.png\nweb open about:blank\n", {"--web-placeholder"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(r.transcript.contains("FAILED line 3: this run has no browser (--web-placeholder)")) << r.transcript.toStdString();
  EXPECT_EQ(rgb(shot("place.png"), 540, 300), 0xE6E9EE);  // the placeholder's panel
}

TEST_F(DesktopShell, BadScriptIsRefusedBeforeTheAppStarts) {
  const AppRun r = run("offscreen", "state update\ntapp main_mc.menu_mc.update_bt\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.errors.contains("line 2: unknown command \"tapp\"")) << r.errors.toStdString();
}

}  // namespace
