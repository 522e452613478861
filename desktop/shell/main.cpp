// lumo-app: the app on a desktop. A phone-shaped window when a display exists; with
// QT_QPA_PLATFORM=offscreen the same program runs headless. A script (--script) acts as a
// user for the demo and end-to-end tests; --screenshot writes the first screen and quits.
//
// main() builds the platform's services and the application object, then leaves the app
// to the platform's events: the launch, the screen's size, keys, pointer, foreground.

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/platform/attribution_controller.h"
#include "app/platform/billing_purchase_controller.h"
#include "app/platform/deployment_settings.h"
#include "app/platform/sdk_push_notification.h"
#include "app/startup/navigation_host_pages.h"
#include "app/utils/external_logger.h"
#include "app/utils/media/camera_roll_service.h"
#include "app/utils/media/media_services.h"
#include "app/w_main.h"
#include "app/w_main_desktop.h"
#include "desktop/attribution/http_attribution_sdk.h"
#include "desktop/billing/local_store_billing.h"
#include "desktop/keyring/keychain_key_vault.h"
#include "desktop/launch/single_instance.h"
#include "desktop/media/desktop_media_devices.h"
#include "desktop/media/granting_permissions.h"
#include "desktop/media/loop_lag.h"
#include "desktop/photos/qt_photo_library.h"
#include "desktop/push/local_push_sdk.h"
#include "desktop/rtmp_transport.h"
#include "desktop/push/notification_presenter.h"
#include "desktop/render/qt_image_decoder.h"
#include "desktop/render/qt_jpeg_encoder.h"
#include "desktop/render/renderer.h"
#include "desktop/runtime/install_paths.h"
#include "desktop/runtime/qt_event_loop.h"
#include "desktop/runtime/qt_http_client.h"
#include "desktop/shell/desktop_platform.h"
#include "desktop/shell/phone_window.h"
#include "desktop/shell/script_runner.h"
#include "desktop/ui/qt_dialog_extension.h"
#include "desktop/web/qt_web_view.h"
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

// A platform without web views (--web-placeholder): the app runs without its pages.
class NoWebViews final : public rt::web::WebViewFactory {
 public:
  bool supported() const override { return false; }
  std::unique_ptr<rt::web::WebView> create(rt::display::Rect, const rt::web::WebViewOptions&) override { return nullptr; }
};

// A notification's data as the launch parameter the application object dispatches.
app::ParsedLaunch pushLaunch(const rt::push::NotificationData& data) {
  rt::text::Json object = rt::text::Json::object();
  for (const auto& [key, value] : data) object[key] = value;
  return {std::string(app::ParsedLaunch::PUSH), std::move(object)};
}

// The design files: the source tree's in a developer's build, the installed ones in a package.
QString defaultDesignDir() {
#ifdef LUMO_DESIGN_DIR
  return QStringLiteral(LUMO_DESIGN_DIR);
#else
  return QString::fromStdString((desk::installedDataDir() / "design").string());
#endif
}

// $LUMO_SETTINGS, else the user's settings file when there is one (else the built-in defaults).
QString defaultSettingsFile() {
  if (const QString named = qEnvironmentVariable("LUMO_SETTINGS"); !named.isEmpty()) return named;
  const auto file = desk::userConfigDir("lumo-app") / "settings.json";
  return std::filesystem::exists(file) ? QString::fromStdString(file.string()) : QString();
}

// The program's options; help is answered before the GUI starts, so it needs no display.
struct CommandLine {
  QCommandLineOption design{"design", "Folder of the design files.", "dir", defaultDesignDir()};
  QCommandLineOption size{"size", "The phone's screen in pixels.", "WxH", "1080x1920"};
  QCommandLineOption zoom{"zoom", "Window pixels per screen pixel (default: fit the monitor).", "z"};
  QCommandLineOption script{"script", "Run a script of user input, then quit.", "file"};
  QCommandLineOption out{"out", "Folder for screenshots and the transcript of a script.", "dir", "."};
  QCommandLineOption transcript{"transcript", "Transcript file of a script (default: <out>/transcript.txt).", "file"};
  QCommandLineOption screenshot{"screenshot", "Write the first screen as PNG, then quit.", "file"};
  QCommandLineOption settings{
      "settings", "Deployment settings file (default: $LUMO_SETTINGS, else ~/.config/lumo-app/settings.json when it exists).",
      "file", defaultSettingsFile()};
  QCommandLineOption placeholder{"web-placeholder", "No browser: the app runs without its web pages."};

  void addTo(QCommandLineParser& parser) const {
    parser.setApplicationDescription(QStringLiteral("The Lumo live chat app on a desktop."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("launch"), QStringLiteral("A launch string, as a browser hands it over."),
                                 QStringLiteral("[launch]"));
    parser.addOptions({settings, design, size, zoom, script, out, transcript, screenshot, placeholder});
  }
};

bool asksForHelp(int argc, char** argv) {
  return std::any_of(argv + 1, argv + argc, [](const char* a) {
    return std::strcmp(a, "-h") == 0 || std::strcmp(a, "--help") == 0 || std::strcmp(a, "--help-all") == 0 ||
           std::strcmp(a, "-?") == 0;
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (asksForHelp(argc, argv)) {
    QCoreApplication core(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumo-app"));
    QCommandLineParser help;
    const CommandLine options;
    options.addTo(help);
    help.process(core);  // prints the help and ends the program
    return 0;
  }
  // Settled before the application object exists, so read before the command line is parsed.
  const bool browser =
      std::none_of(argv + 1, argv + argc, [](const char* a) { return std::strcmp(a, "--web-placeholder") == 0; });
  if (browser) desk::prepareWebEngineProcess();
  QApplication qtApp(argc, argv);
  QApplication::setApplicationName(QStringLiteral("lumo-app"));

  QCommandLineParser args;
  const CommandLine options;
  options.addTo(args);
  args.process(qtApp);
  desk::media::startLoopLagProbe();  // measuring only: LUMO_MEASURE_LOOP

  const auto size = parseSize(args.value(options.size));
  if (!size) return fail("--size is WIDTHxHEIGHT, e.g. 1080x1920");
  std::vector<std::string> launch;
  for (const QString& a : args.positionalArguments()) launch.push_back(a.toStdString());

  std::vector<desk::ScriptCommand> script;
  const bool scripted = args.isSet(options.script);
  if (scripted) {
    QFile file(args.value(options.script));
    if (!file.open(QIODevice::ReadOnly)) return fail("cannot read " + file.fileName());
    const QByteArray text = file.readAll();
    auto parsed = desk::parseScript(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!parsed) return fail(file.fileName() + ": " + QString::fromStdString(parsed.error().describe()));
    script = std::move(*parsed);
  }

  app::DeploymentSettings settings = app::defaultDeploymentSettings();
  if (const QString file = args.value(options.settings); !file.isEmpty()) {
    auto loaded = app::loadDeploymentSettings(file.toStdString());
    // The error names the file and the key (or the offset) already.
    if (!loaded) return fail(QString::fromStdString(loaded.error().describe()));
    settings = std::move(*loaded);
  }
  if (settings.dataDir.empty()) return fail("no folder for the app's data: set dataDir in the settings");
  // The protected store's key: in the desktop's keyring where one answers, else in the
  // 0600 key file beside the store (a headless run, CI).
  desk::KeychainKeyVault keyring;
  std::string noKeyring;
  const bool keyringAnswers = keyring.available(&noKeyring);
  rt::store::setKeyVault(keyringAnswers ? &keyring : nullptr);
  rt::debugOut(keyringAnswers ? "protected store keys: " + keyring.describe()
                              : "protected store keys: key files beside the stores (no keyring: " + noKeyring + ")");
  if (!QDir().mkpath(QString::fromStdString(settings.dataDir)))
    return fail("cannot make " + QString::fromStdString(settings.dataDir));
  // The stores (the saved login among them) live here: private to the user.
  QFile::setPermissions(QString::fromStdString(settings.dataDir),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const bool headless = scripted || QGuiApplication::platformName() == QStringLiteral("offscreen");

  // One app per data folder: a later start hands its launch over to the running one and
  // ends (a scripted run is always its own).
  const QString instanceName = desk::SingleInstance::nameFor(QString::fromStdString(settings.dataDir));
  if (!scripted && !instanceName.isEmpty() && desk::SingleInstance::handOver(instanceName, args.positionalArguments(), 3000))
    return 0;

  QDir outDir(args.value(options.out));
  QFile transcript(args.isSet(options.transcript) ? args.value(options.transcript) : outDir.filePath("transcript.txt"));
  if (scripted) {
    QDir().mkpath(outDir.absolutePath());
    if (!transcript.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
      return fail("cannot write " + transcript.fileName());
  }

  desk::QtEventLoop loop;
  desk::QtHttpClient http(loop, settings.trustFile);
  // Errors nobody caught become remote log lines instead of ending the app.
  app::ExternalLogger::configure(loop, http, settings, "lumo-app");
  loop.setUncaughtErrorHandler([](std::exception_ptr thrown) { app::ExternalLogger::handleUncaught(thrown); });

  // The screen has no size until the window lays it out, as a phone's screen takes its
  // size once the app is running: that first change starts the update check.
  rt::display::Stage stage(loop, 1, 1);
  const std::string designDir = args.value(options.design).toStdString();
  rt::display::DesignDirectory designFolder(designDir);
  rt::display::DesignLoader loader(designFolder);
  auto main = loader.load("main.json", app::WMain::needs());
  if (!main) {
    std::fprintf(stderr, "lumo-app: %s\n", main.error().describe().c_str());
    return 1;
  }
  stage.root().addChild(*main);
  auto commentList = loader.load("comment_list.json", app::MemberChatScreen::commentListNeeds());
  if (!commentList) {
    std::fprintf(stderr, "lumo-app: %s\n", commentList.error().describe().c_str());
    return 1;
  }
  // Stamp category buttons are made each time the stamp page opens; the file is checked now.
  auto stampCategoryButton = [&loader]() -> rt::display::Element::Ptr {
    auto button = loader.load("stamp_category.json", app::StampAction::categoryButtonNeeds());
    return button ? *button : nullptr;
  };
  if (auto button = loader.load("stamp_category.json", app::StampAction::categoryButtonNeeds()); !button) {
    std::fprintf(stderr, "lumo-app: %s\n", button.error().describe().c_str());
    return 1;
  }
  auto performerComments = loader.load("performer_comment_list.json", app::CommentScrollbar::needs());
  if (!performerComments) {
    std::fprintf(stderr, "lumo-app: %s\n", performerComments.error().describe().c_str());
    return 1;
  }

  desk::Renderer renderer(designDir);
  stage.setTextHitTester(&renderer);
  stage.onUnhandledBack = [] { rt::debugOut("back key not consumed: a phone would leave the app"); };
  const double zoom = args.isSet(options.zoom) ? args.value(options.zoom).toDouble() : desk::PhoneWindow::zoomToFit(*size);
  if (!(zoom > 0.05 && zoom <= 4)) return fail("--zoom is a number from 0.05 to 4");
  desk::PhoneWindow window(stage, renderer, zoom);

  // The transcript takes the app's debug output from the start, so a script sees every line.
  std::unique_ptr<desk::ScriptRunner> runner;
  std::vector<std::string> early;  // lines before the runner exists
  if (scripted)
    rt::setDebugSink([&](std::string_view line) {
      if (runner)
        runner->note("  debug: " + std::string(line));
      else
        early.emplace_back(line);
    });

  // The platform's services.
  const rt::store::StoreFolder stores(settings.dataDir);
  desk::QtDialogExtension dialogs(loop, window.view());
  desk::DesktopPlatform platform(loop, launch, headless);
  auto toStrings = [](const QStringList& list) {
    std::vector<std::string> out;
    for (const QString& a : list) out.push_back(a.toStdString());
    return out;
  };
  std::unique_ptr<desk::SingleInstance> instance;
  if (!instanceName.isEmpty())
    instance = std::make_unique<desk::SingleInstance>(
        instanceName, [&](QStringList later) { platform.deliverLaterLaunch(toStrings(later)); });
  desk::LocalStoreBilling billing(loop, stores, settings.storeSigningKeyFile, headless ? nullptr : &dialogs);
  app::BillingPurchaseController purchase(loop, http, billing, settings);
  purchase.init();
  // A notification shows on the desktop; activating it is a later launch (a push launch).
  desk::NotificationPresenter notifications([&](std::string text) { dialogs.toast(text); },
                                            [&](std::vector<std::string> later) { platform.deliverLaterLaunch(later); });
  desk::LocalPushSdk pushSdk(loop, stores, {settings.pushHost, settings.trustFile},
                             [&](const rt::push::NotificationData& data) { notifications.show(data); });
  app::WMain* application = nullptr;
  app::SdkPushNotification push(pushSdk, http, settings, [&](std::string_view, const rt::push::NotificationData& data) {
    if (application) application->receiveDeepLink(pushLaunch(data));
  });
  desk::media::DesktopMediaDevices devices(loop);
  desk::media::GrantingPermissions permissions(loop);
  app::configureMediaServices(&devices, &permissions);
  desk::QtPhotoLibrary photos(loop, desk::QtPhotoLibrary::modeForPlatform(), &window);
  app::CameraRollService::configure(&photos);
  desk::HttpAttributionSdk attribution(http, stores, app::addressOn(settings.webHost, desk::HttpAttributionSdk::EVENT_PATH));
  app::AttributionController::configure(&attribution, {settings.attributionToken, settings.attributionEventMemberRegistration,
                                                       settings.attributionEventCompletePayment});

  // The web views over the phone screen; the first one made is the app's pages.
  desk::QtWebViewFactory browserViews(window.view(), zoom, QString::fromStdString(settings.trustFile));
  NoWebViews noWebViews;
  desk::QtWebViewLayer* pagesLayer = nullptr;
  browserViews.onCreated = [&](desk::QtWebView& view) {
    if (!pagesLayer) pagesLayer = &view.layer();
  };
  desk::QtImageDecoder imageDecoder;
  desk::QtJpegEncoder jpegEncoder;
  app::SavedLogin savedLogin(stores);
  // The room connections of both roles: RTMPS (or plain RTMP where the settings allow it).
  desk::QtRtmpTransportFactory roomTransports(loop, settings.trustFile);
  rt::web::WebViewFactory& webViews = browser ? static_cast<rt::web::WebViewFactory&>(browserViews) : noWebViews;

  app::WMain wmain(
      {.loop = loop,
       .stage = stage,
       .root = **main,
       .http = http,
       .stores = stores,
       .settings = settings,
       .dialogs = dialogs,
       .platform = platform,
       .savedLogin = savedLogin,
       .purchase = &purchase,
       .push = &push,
       .constants = app::WMainDesktop::constants(settings),
       .createWebPages = app::navigationHostPages({.loop = loop,
                                                   .stage = stage,
                                                   .root = **main,
                                                   .webViews = webViews,
                                                   .savedLogin = savedLogin,
                                                   .settings = settings,
                                                   .purchase = &purchase,
                                                   .push = &push,
                                                   .imageDecoder = imageDecoder,
                                                   .jpegEncoder = jpegEncoder}),
       .roomTransports = &roomTransports,
       .richText = &renderer.richTextLayouter(),
       .imageDecoder = &imageDecoder,
       .commentList = *commentList,
       .stampCategoryButton = stampCategoryButton,
       .performerCommentList = *performerComments,
       .designs = &designFolder,
       .mediaDevices = &devices,
       .jpeg = &jpegEncoder});
  application = &wmain;

  if (scripted) {
    runner = std::make_unique<desk::ScriptRunner>(std::move(script), window, pagesLayer, outDir, transcript);
    runner->pickFile = [&](const std::string& file) {
      if (!photos.hasPendingPick()) return false;
      if (const auto answered = photos.answerPick(file); !answered)
        rt::debugOut("the picked file was not taken: " + answered.error().describe());
      return true;
    };
    for (const auto& line : early) runner->note("  debug: " + line);
    runner->start([](int code) { QApplication::exit(code); });
  }
  window.setScreenSize(*size);
  window.show();
  if (args.isSet(options.screenshot)) {
    const QString path = args.value(options.screenshot);
    QTimer::singleShot(0, [&] { QApplication::exit(window.saveScreenshot(path) ? 0 : 1); });
  }
  const int code = QApplication::exec();
  rt::setDebugSink({});
  stage.setTextHitTester(nullptr);
  app::configureMediaServices(nullptr, nullptr);
  app::CameraRollService::configure(nullptr);
  app::AttributionController::configure(nullptr, {});
  app::ExternalLogger::shutdown();
  return code;
}
