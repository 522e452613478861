// lumo-service: the local stand-in of the service (web site, gateway, media server with the
// room application, app endpoints, documents) on loopback over TLS. Start-up prints the
// addresses in use as one JSON line.

#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslKey>

#include <sodium.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

#include "desktop/runtime/qt_event_loop.h"
#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/media_server.h"
#include "service/admin/admin_command.h"
#include "service/admin/admin_routes.h"
#include "service/certs/setup_certs_command.h"
#include "service/default_paths.h"
#include "service/faults/fault_plan.h"
#include "service/faults/media_faults.h"
#include "service/gateway/gateway.h"
#include "service/media/rtmp_listener.h"
#include "service/media/room_application.h"
#include "service/peers/peers_command.h"
#include "service/push/push_hub.h"
#include "service/push/push_server.h"
#include "service/picture_maker.h"
#include "service/quit_on_signal.h"
#include "service/settings.h"
#include "service/state/seed.h"
#include "service/state/service_state.h"
#include "service/tls_http_server.h"
#include "service/upload_store.h"
#include "service/web/attribution_endpoint.h"
#include "service/web/diamond_endpoint.h"
#include "service/web/site.h"

namespace {

// Binary mode keeps the bytes unchanged. Nothing is returned only when the file cannot be opened;
// an empty file gives an empty string, which the JSON parsers then have to judge.
std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Returns the exit code so that a step in main can end the program with "return fail(...)". The
// message goes to stderr because stdout is kept for the JSON line with the addresses.
int fail(const std::string& message) {
  std::cerr << "lumo-service: " << message << "\n";
  return 1;
}

std::string hostForUrl(const std::string& address) {
  return address.find(':') == std::string::npos ? address : "[" + address + "]";
}

}  // namespace

// Start-up is one chain of steps, and a failed step ends the program through fail. The servers and
// handlers are locals that refer to one another through references and capturing lambdas, so they
// must stay alive until app.exec() returns, and the order of their declarations matters: locals
// are destroyed in reverse.
int main(int argc, char** argv) {
  // Pictures are drawn with fonts, which need a GUI application; no display is used.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The platform plugin is chosen in this constructor, so the variable has to be set before it. A
  // value already present in the environment is kept.
  QGuiApplication app(argc, argv);
  QCoreApplication::setApplicationName("lumo-service");
  // The commands are picked out before the option parser below, which would end the program on
  // options it does not know. mid(2) drops the program name and the command word.
  if (argc > 1 && std::string_view(argv[1]) == "admin") return svc::runAdminCommand(app.arguments().mid(2));
  if (argc > 1 && std::string_view(argv[1]) == "peers") return svc::runPeersCommand(app.arguments().mid(2));
  if (argc > 1 && std::string_view(argv[1]) == "setup-certs") return svc::runSetupCertsCommand(app.arguments().mid(2));

  QCommandLineParser cli;
  cli.setApplicationDescription(
      "Local stand-in of the live chat service: web site, gateway, media server and push channel on loopback.\n"
      "Commands (each takes --help):\n"
      "  lumo-service admin ACTION ...    system messages, bans, room ends, chimes, pushes, attribution reports,\n"
      "                                   injected faults\n"
      "  lumo-service peers ...           a scripted performer and scripted members\n"
      "  lumo-service setup-certs [DIR]   a local CA and loopback certificate for the service, and the app's\n"
      "                                   settings line that trusts it");
  cli.addHelpOption();
  const QCommandLineOption settingsOpt("settings", "Settings file (JSON).", "file");
  const QCommandLineOption portFileOpt("port-file", "Write the addresses in use to this file as JSON.", "file");
  const QCommandLineOption httpsPortOpt("https-port", "HTTPS port (0: a free one).", "port");
  const QCommandLineOption rtmpsPortOpt("rtmps-port", "RTMPS port handed out to the app.", "port");
  const QCommandLineOption pushPortOpt("push-port", "Push channel port (0: a free one).", "port");
  const QCommandLineOption plainRtmpOpt("plain-rtmp", "Also allow plain RTMP.");
  const QCommandLineOption dataDirOpt("data-dir", "Directory of the database and uploads.", "dir");
  const QCommandLineOption seedOpt("seed", "Accounts for a fresh state (JSON).", "file");
  cli.addOptions({settingsOpt, portFileOpt, httpsPortOpt, rtmpsPortOpt, pushPortOpt, plainRtmpOpt, dataDirOpt, seedOpt});
  // process() handles --help itself and exits on an unknown option or a missing value, so the code
  // after it sees well-formed options.
  cli.process(app);

  const svc::DefaultPaths paths = svc::buildDefaultPaths();
  // Settings come in layers: the defaults, then a settings file that replaces the whole object,
  // then single command line options. The options must be applied last or the file would undo
  // them.
  svc::Settings settings = svc::defaultSettings(paths);
  if (cli.isSet(settingsOpt)) {
    const auto path = cli.value(settingsOpt).toStdString();
    const auto text = readFile(path);
    if (!text) return fail("cannot read settings " + path);
    auto parsed = svc::parseSettings(*text, paths);
    if (!parsed) return fail(path + ": " + parsed.error().describe());
    settings = std::move(*parsed);
  }
  // An absent option counts as success and leaves the field alone. "0" is accepted and asks for a
  // free port; "70000" and "abc" give false without touching the field.
  auto portOption = [&](const QCommandLineOption& option, int& field) {
    if (!cli.isSet(option)) return true;
    bool ok = false;
    const int port = cli.value(option).toInt(&ok);
    if (!ok || port < 0 || port > 65535) return false;
    field = port;
    return true;
  };
  if (!portOption(httpsPortOpt, settings.httpsPort) || !portOption(rtmpsPortOpt, settings.rtmpsPort) ||
      !portOption(pushPortOpt, settings.pushPort))
    return fail("ports must lie in 0..65535");
  // The option can switch plain RTMP on but not off: without it the value from the settings
  // stands.
  if (cli.isSet(plainRtmpOpt)) settings.allowPlainRtmp = true;
  if (cli.isSet(dataDirOpt)) settings.dataDir = cli.value(dataDirOpt).toStdString();
  if (cli.isSet(seedOpt)) settings.seedFile = cli.value(seedOpt).toStdString();

  if (!QDir().mkpath(QString::fromStdString(settings.dataDir))) return fail("cannot create " + settings.dataDir);
  // The directory holds the database, the uploads and perhaps the admin token, so it is narrowed
  // to its owner before any of them is created.
  QFile::setPermissions(QString::fromStdString(settings.dataDir),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

  const svc::PasswordHasher hasher(settings.lowPasswordCost ? svc::PasswordHasher::Cost::Minimum
                                                            : svc::PasswordHasher::Cost::Interactive);
  auto state = svc::ServiceState::open(settings.dataDir + "/service.sqlite", hasher);
  if (!state) return fail(state.error().describe());
  // The seed file is read only for an empty state, so a later start with existing accounts works
  // even if that file is gone. A --seed given then is merely logged, not treated as an error.
  if ((*state)->isEmpty()) {
    const auto seedText = readFile(settings.seedFile);
    if (!seedText) return fail("cannot read seed " + settings.seedFile);
    auto seed = svc::parseSeed(*seedText);
    if (!seed) return fail(settings.seedFile + ": " + seed.error().describe());
    if (auto s = (*state)->seed(*seed); !s) return fail("seeding failed: " + s.error().describe());
    rt::debugOut("seeded a fresh state from " + settings.seedFile);
  } else if (cli.isSet(seedOpt)) {
    rt::debugOut("state already holds accounts; the seed was not applied");
  }

  // A performer is on air only while her room connection lasts.
  if (auto s = (*state)->markEveryoneOffline(); !s) return fail(s.error().describe());

  auto templates = svc::web::Templates::load(settings.siteDir);
  if (!templates) return fail(templates.error().describe());

  // The list is empty both for a missing file and for one without a PEM certificate, hence one
  // message for both. The file's order is kept for the chain, so the server's own certificate has
  // to come first.
  const auto certs = QSslCertificate::fromPath(QString::fromStdString(settings.certFile), QSsl::Pem);
  QFile keyFile(QString::fromStdString(settings.keyFile));
  if (certs.isEmpty()) return fail("no certificate in " + settings.certFile + " (run ./dev setup)");
  if (!keyFile.open(QIODevice::ReadOnly)) return fail("cannot read key " + settings.keyFile + " (run ./dev setup)");
  // The key is read as RSA in PEM form and without a passphrase. A key of another kind, or an
  // encrypted one, comes out null and is refused on the next line.
  const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
  if (key.isNull()) return fail("no RSA key in " + settings.keyFile);
  // This one configuration serves the HTTPS, RTMPS and push listeners, so a change here reaches
  // all three.
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificateChain(certs);
  tls.setPrivateKey(key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);  // clients are not asked for certificates
  tls.setProtocol(QSsl::TlsV1_2OrLater);

  svc::UploadStore uploads(settings.dataDir + "/uploads");
  auto log = [](std::string_view line) { rt::debugOut(line); };
  // The pictures are drawn from the performers known at this moment, so this must come after the
  // seeding.
  svc::web::Site site(**state, settings, uploads, std::move(*templates), svc::drawPictures((*state)->performers()),
                      [] { return QDateTime::currentSecsSinceEpoch(); }, log);

  // Faults injected on purpose: those of the settings from the start, then the admin's.
  svc::FaultPlan faults;
  // The same plan is handed to the gateway, the HTTPS server, the media faults and the admin
  // routes.
  for (const auto& fault : settings.faults) {
    (void)faults.set(fault);
    rt::debugOut("fault planned: " + svc::describeFault(fault));
  }
  svc::MediaFaults mediaFaults(faults);

  svc::Gateway gateway(**state, {}, [] { return QDateTime::currentSecsSinceEpoch(); }, &faults);
  // The route holds a reference to the gateway, not a copy. The gateway learns the media server's
  // address only further down, once the RTMP ports are bound.
  site.addRoute("/pelm/gateway", [&gateway](const svc::http::Request& r) { return gateway.handle(r); });
  svc::web::AttributionEndpoint attribution(**state, settings, [] { return QDateTime::currentSecsSinceEpoch(); }, log);
  site.addRoute(svc::web::AttributionEndpoint::kPath,
                [&attribution](const svc::http::Request& r) { return attribution.handle(r); });

  // The admin endpoint's token: from the settings, or fresh for this run in a private file.
  std::string adminToken = settings.adminToken;
  // A token from the settings is used as it is and no file is written. Otherwise 32 random bytes
  // become 64 hex digits. sodium_init returns 1 if the library was already started, so only a
  // negative value is a failure.
  if (adminToken.empty()) {
    if (sodium_init() < 0) return fail("libsodium could not start");
    unsigned char random[32];
    randombytes_buf(random, sizeof random);
    // Two digits for each byte and the terminating zero: 32 * 2 + 1 = 65, the size sodium_bin2hex
    // needs.
    char hex[sizeof random * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, random, sizeof random);
    adminToken = hex;
    // QSaveFile writes to a temporary file and renames it on commit, so a reader finds either the
    // old token or the whole new one. The permissions are narrowed before the first byte is
    // written.
    QSaveFile out(QString::fromStdString(settings.dataDir + "/admin.token"));
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(hex) < 0 || !out.commit())
      return fail("cannot write " + settings.dataDir + "/admin.token");
  }

  svc::TlsHttpServer::Limits limits;
  limits.maxConnections = settings.maxConnections;
  limits.idleTimeoutMs = settings.idleTimeoutSeconds * 1000;
  svc::TlsHttpServer https(tls, [&site](const svc::http::Request& r) { return site.handle(r); }, limits, log, &faults);
  const QHostAddress bind(QString::fromStdString(settings.bindAddress));
  // QHostAddress parses numeric addresses and does no lookup, so a host name such as "localhost"
  // ends here.
  if (bind.isNull()) return fail("bindAddress is not an address: " + settings.bindAddress);
  // With port 0 the system chooses, so the addresses below are built from the returned port and
  // not from the setting.
  auto httpsPort = https.listen(bind, static_cast<quint16>(settings.httpsPort));
  if (!httpsPort) return fail(httpsPort.error().describe());
  const std::string host = hostForUrl(settings.bindAddress);
  const std::string web = "https://" + host + ":" + std::to_string(*httpsPort);
  site.setBase(web);

  // The media server: RTMPS always, plain RTMP only when the settings allow it.
  desk::QtEventLoop loop;
  svc::RoomSettings roomSettings;
  roomSettings.idleUploadBase = web + "/performer/idle";
  roomSettings.idleUploadIntervalSeconds = settings.idleUploadIntervalSeconds;
  // The LL suffix makes this a 64-bit product, as the interval in milliseconds could outgrow an
  // int.
  roomSettings.chargeIntervalMs = settings.chargeIntervalSeconds * 1000LL;
  roomSettings.maxMembers = static_cast<std::size_t>(settings.maxRoomMembers);
  svc::RoomApplication rooms(loop, **state, roomSettings, log, [] { return QDateTime::currentSecsSinceEpoch(); },
                             &mediaFaults);
  rt::rtmp::MediaServer mediaServer(loop, rooms);
  // The application and the media server need each other: the server is built with the
  // application, which gets its server here. Until then the rooms find no shared object to send
  // through.
  rooms.attach(mediaServer);
  svc::web::DiamondEndpoint diamonds(
      **state, [&rooms](std::int64_t performer, std::int64_t member) { return rooms.inTwoShot(performer, member); },
      settings.diamondMinGapSeconds, [] { return QDateTime::currentSecsSinceEpoch(); }, log);
  site.addRoute(svc::web::DiamondEndpoint::kPath, [&diamonds](const svc::http::Request& r) { return diamonds.handle(r); });
  svc::RtmpListener rtmps(mediaServer, &tls, log, &mediaFaults);
  auto rtmpsPort = rtmps.listen(bind, static_cast<quint16>(settings.rtmpsPort));
  if (!rtmpsPort) return fail(rtmpsPort.error().describe());
  std::unique_ptr<svc::RtmpListener> rtmp;
  std::optional<quint16> rtmpPort;
  if (settings.allowPlainRtmp) {
    // The null in place of the TLS configuration makes this listener a plain one. Both listeners
    // feed the same media server, so their clients meet in the same rooms.
    rtmp = std::make_unique<svc::RtmpListener>(mediaServer, nullptr, log, &mediaFaults);
    auto port = rtmp->listen(bind, static_cast<quint16>(settings.rtmpPort));
    if (!port) return fail(port.error().describe());
    rtmpPort = *port;
  }
  svc::MediaServerAddress media;
  media.host = host;
  media.rtmpsPort = *rtmpsPort;
  media.rtmpPort = rtmpPort.value_or(0);
  media.allowPlainRtmp = settings.allowPlainRtmp;
  // RoomApplication refuses a connect whose application name does not end in its own suffix, so
  // the gateway must hand out the same one.
  media.suffixId = roomSettings.suffixId;
  gateway.setMediaServer(media);
  // The push channel: devices keep a WebSocket over TLS open on its own port.
  svc::PushHub push(**state, [] { return QDateTime::currentSecsSinceEpoch(); }, log);
  svc::PushServer pushServer(tls, push, {.maxChannels = settings.maxConnections}, log);
  auto pushPort = pushServer.listen(bind, static_cast<quint16>(settings.pushPort));
  if (!pushPort) return fail(pushPort.error().describe());
  // The number passed on is used as a room code, which is the performer's own code. The result is
  // dropped because she need not have a room open.
  site.onPerformerPoints([&rooms](std::int64_t code) { rooms.tellPerformerPoints(code); });
  svc::AdminRoutes admin(rooms, **state, push, faults, adminToken, [] { return QDateTime::currentSecsSinceEpoch(); },
                         log);
  for (const char* path : svc::AdminRoutes::kPaths)
    site.addRoute(path, [&admin](const svc::http::Request& r) { return admin.handle(r); });

  // The lambda captures the servers by reference, so it is installed after they are built. rtmp is
  // null unless plain RTMP was allowed.
  const bool quits = svc::quitOnSignal([&] {
    rt::debugOut("shutting down");
    https.close();
    rtmps.close();
    pushServer.close();
    if (rtmp) rtmp->close();
  });
  if (!quits) return fail("no signal pipe");

  // By now every listener is bound, so these are the real ports. "rtmp" stays null when plain RTMP
  // is off, and the ordered type keeps the keys in this order.
  nlohmann::ordered_json ports{{"https", *httpsPort},
                               {"web", web},
                               {"gateway", web + "/pelm/gateway"},
                               {"rtmps", *rtmpsPort},
                               {"rtmp", nullptr},
                               {"push", *pushPort},
                               {"pushUrl", "wss://" + host + ":" + std::to_string(*pushPort)}};
  if (rtmpPort) ports["rtmp"] = *rtmpPort;
  const std::string portsLine = ports.dump();
  // The file is committed before the line is printed, so whoever waits for the line can already
  // read the file.
  if (cli.isSet(portFileOpt)) {
    QSaveFile out(cli.value(portFileOpt));
    if (!out.open(QIODevice::WriteOnly) || out.write(portsLine.c_str()) < 0 || !out.commit())
      return fail("cannot write port file " + cli.value(portFileOpt).toStdString());
  }
  // std::endl flushes. Without it a program reading through a pipe might wait for the line while
  // exec() blocks below.
  std::cout << portsLine << std::endl;

  return app.exec();
}
