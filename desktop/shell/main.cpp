// lumo-app: the app on a desktop. A phone-shaped window when a display exists; with
// QT_QPA_PLATFORM=offscreen the same program runs headless. A script (--script) drives
// it for the demo and end-to-end tests; --screenshot writes the first screen and quits.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include "app/platform/deployment_settings.h"
#include "app/utils/external_logger.h"
#include "app/utils/native_util.h"
#include "desktop/render/renderer.h"
#include "desktop/runtime/qt_event_loop.h"
#include "desktop/runtime/qt_http_client.h"
#include "desktop/shell/phone_window.h"
#include "desktop/shell/script_runner.h"
#include "desktop/shell/start_screen_demo.h"
#include "desktop/shell/web_view_layer.h"
#include "desktop/ui/qt_dialog_extension.h"
#include "desktop/web/qt_web_view_layer.h"
#include "desktop/web/web_engine_process.h"
#include "runtime/core/debug_output.h"
#include "runtime/display/design_loader.h"

namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "lumo-app: %s\n", message.toLocal8Bit().constData());
  return 2;
}

std::optional<QSize> parseSize(const QString& text) {
  const auto parts = text.split('x');
  bool okW = false, okH = false;
  if (parts.size() != 2) return std::nullopt;
  const int w = parts[0].toInt(&okW), h = parts[1].toInt(&okH);
  if (!okW || !okH || w < 1 || h < 1 || w > 10000 || h > 10000) return std::nullopt;
  return QSize(w, h);
}

}  // namespace

int main(int argc, char** argv) {
  // Settled before the application object exists, so read before the command line is parsed.
  const bool browser =
      std::none_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--web-placeholder") == 0; });
  if (browser) desk::prepareWebEngineProcess();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lumo-app"));

  QCommandLineParser args;
  args.setApplicationDescription(QStringLiteral("The Lumo live chat app on a desktop."));
  args.addHelpOption();
  const QCommandLineOption designOpt("design", "Folder of the design files.", "dir", QStringLiteral(LUMO_DESIGN_DIR));
  const QCommandLineOption sizeOpt("size", "The phone's screen in pixels.", "WxH", "1080x1920");
  const QCommandLineOption zoomOpt("zoom", "Window pixels per screen pixel (default: fit the monitor).", "z");
  const QCommandLineOption scriptOpt("script", "Run a script of input commands, then quit.", "file");
  const QCommandLineOption outOpt("out", "Folder for screenshots and the transcript of a script.", "dir", ".");
  const QCommandLineOption transcriptOpt("transcript", "Transcript file of a script (default: <out>/transcript.txt).", "file");
  const QCommandLineOption screenshotOpt("screenshot", "Write the first screen as PNG, then quit.", "file");
  const QCommandLineOption settingsOpt("settings", "Deployment settings file (default: $LUMO_SETTINGS, else built-in defaults).",
                                       "file", qEnvironmentVariable("LUMO_SETTINGS"));
  const QCommandLineOption stateOpt("state", "Start-screen state to show (demo hook): loading, update, retry, title.", "state",
                                    "loading");
  const QCommandLineOption placeholderOpt("web-placeholder", "A plain panel where the web view goes; no browser starts.");
  args.addOptions(
      {settingsOpt, designOpt, sizeOpt, zoomOpt, scriptOpt, outOpt, transcriptOpt, screenshotOpt, stateOpt, placeholderOpt});
  args.process(app);

  const auto size = parseSize(args.value(sizeOpt));
  if (!size) return fail("--size is WIDTHxHEIGHT, e.g. 1080x1920");
  desk::StartScreenDemo::State state{};
  if (!desk::StartScreenDemo::parseState(args.value(stateOpt).toStdString(), state))
    return fail("--state is loading, update, retry or title");

  std::vector<desk::ScriptCommand> script;
  const bool scripted = args.isSet(scriptOpt);
  if (scripted) {
    QFile file(args.value(scriptOpt));
    if (!file.open(QIODevice::ReadOnly)) return fail("cannot read " + file.fileName());
    const QByteArray text = file.readAll();
    auto parsed = desk::parseScript(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!parsed) return fail(file.fileName() + ": " + QString::fromStdString(parsed.error().describe()));
    script = std::move(*parsed);
  }

  app::DeploymentSettings settings = app::defaultDeploymentSettings();
  if (const QString file = args.value(settingsOpt); !file.isEmpty()) {
    auto loaded = app::loadDeploymentSettings(file.toStdString());
    if (!loaded) return fail(file + ": " + QString::fromStdString(loaded.error().describe()));
    settings = std::move(*loaded);
  }

  desk::QtEventLoop loop;
  desk::QtHttpClient http(loop, settings.trustFile);
  // Errors nobody caught become remote log lines instead of ending the app.
  app::ExternalLogger::configure(loop, http, settings, "lumo-app");
  app::ExternalLogger::registerGlobalErrorHandler();
  loop.setUncaughtErrorHandler([](std::exception_ptr thrown) { app::ExternalLogger::handleUncaught(thrown); });
  rt::display::Stage stage(loop, size->width(), size->height());
  const std::string designDir = args.value(designOpt).toStdString();
  rt::display::DesignDirectory designFolder(designDir);
  rt::display::DesignLoader loader(designFolder);
  auto main = loader.load("main.json", desk::StartScreenDemo::needs());
  if (!main) {
    std::fprintf(stderr, "lumo-app: %s\n", main.error().describe().c_str());
    return 1;
  }
  stage.root().addChild(*main);

  QDir outDir(args.value(outOpt));
  QFile transcript(args.isSet(transcriptOpt) ? args.value(transcriptOpt) : outDir.filePath("transcript.txt"));
  std::unique_ptr<desk::ScriptRunner> runner;
  auto report = [&](std::string line) {
    if (runner)
      runner->note("  app: " + line);
    else
      rt::debugOut(line);
  };
  desk::StartScreenDemo demo(stage, **main, report);
  demo.show(state);

  desk::Renderer renderer(designDir);
  stage.setTextHitTester(&renderer);
  stage.onUnhandledBack = [] { rt::debugOut("back key not consumed: a phone would leave the app"); };

  const double zoom = args.isSet(zoomOpt) ? args.value(zoomOpt).toDouble() : desk::PhoneWindow::zoomToFit(*size);
  if (!(zoom > 0.05 && zoom <= 4)) return fail("--zoom is a number from 0.05 to 4");
  desk::PhoneWindow window(stage, renderer, zoom);
  std::unique_ptr<desk::WebViewLayer> webView;
  desk::QtWebViewLayer* browserView = nullptr;
  if (browser) {
    auto real = std::make_unique<desk::QtWebViewLayer>(zoom, QString::fromStdString(settings.trustFile));
    browserView = real.get();
    webView = std::move(real);
  } else {
    webView = std::make_unique<desk::PlaceholderWebView>();
  }
  window.view().setWebViewLayer(webView.get());
  // Native dialogs lie over the phone screen, above the web view.
  desk::QtDialogExtension dialogs(loop, window.view());
  app::NativeUtil::init(dialogs);
  window.show();

  if (args.isSet(screenshotOpt)) {
    const QString path = args.value(screenshotOpt);
    QTimer::singleShot(0, [&] { QApplication::exit(window.saveScreenshot(path) ? 0 : 1); });
  } else if (scripted) {
    QDir().mkpath(outDir.absolutePath());
    if (!transcript.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
      return fail("cannot write " + transcript.fileName());
    runner = std::make_unique<desk::ScriptRunner>(std::move(script), window, demo, *webView, browserView, outDir, transcript);
    rt::setDebugSink([&](std::string_view line) { runner->note("  debug: " + std::string(line)); });
    runner->start([](int code) { QApplication::exit(code); });
  }
  const int code = QApplication::exec();
  rt::setDebugSink({});
  window.view().setWebViewLayer(nullptr);
  stage.setTextHitTester(nullptr);
  app::NativeUtil::shutdown();
  app::ExternalLogger::shutdown();
  return code;
}
