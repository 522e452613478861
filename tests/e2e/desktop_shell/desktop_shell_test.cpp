// The desktop program as a person runs it: headless and in a window under the test's X
// server, driven by scripts, checked through the screenshots it writes.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// Colours of design/palette.json as they reach the screen.
constexpr QRgb kMist = 0xF4F2F7, kBrand = 0xE8507A, kBrandDeep = 0xB83A5E, kAccent = 0x23A99C, kWhite = 0xFFFFFF;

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
  const AppRun r = run("xcb", QString(kStartScreenTour) + "rotate portrait\nstate update\nwindowshot window.png\n",
                       {"--zoom", "0.5"});
  ASSERT_EQ(r.exitCode, 0) << r.transcript.toStdString() << r.errors.toStdString();
  expectStartScreens(shot("start.png"), shot("pressed.png"), shot("retry.png"));
  EXPECT_EQ(shot("landscape.png").size(), QSize(1920, 1080));
  // What the window itself paints: the same screen at half size.
  const QImage window = shot("window.png");
  ASSERT_EQ(window.size(), QSize(540, 960));
  EXPECT_EQ(rgb(window, 10, 10), kMist);
  EXPECT_EQ(rgb(window, 150, 600), kBrand);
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

TEST_F(DesktopShell, BadScriptIsRefusedBeforeTheAppStarts) {
  const AppRun r = run("offscreen", "state update\ntapp main_mc.menu_mc.update_bt\n");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_TRUE(r.errors.contains("line 2: unknown command \"tapp\"")) << r.errors.toStdString();
}

}  // namespace
