#include "service/peers/peers_command.h"

#include "service/default_paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <iostream>
#include <memory>
#include <vector>

#include "desktop/rtmp_transport.h"
#include "desktop/runtime/qt_event_loop.h"
#include "desktop/runtime/qt_http_client.h"
#include "runtime/core/debug_output.h"
#include "runtime/net/remoting/gateway_client.h"
#include "runtime/text/json.h"
#include "service/peers/scripted_member.h"
#include "service/peers/scripted_performer.h"
#include "service/quit_on_signal.h"
#include "service/state/seed.h"

namespace svc {

namespace {

// What the command does: its form and actions.
const char* usageText() {
  return "usage: lumo-service peers [--port-file F | --url URL] [--seed FILE] [--performer ID] "
         "[--member ID]... [--lines N]\n"
         "  defaults: performer hana, member taro, accounts and passwords from service/demo_seed.json;\n"
         "  --performer \"\" or --member \"\" runs none of them\n";
}

int usage(const std::string& why) {
  std::cerr << "lumo-service peers: " << why << "\n" << usageText();
  return 2;
}

}  // namespace

int runPeersCommand(const QStringList& arguments) {
  QCommandLineParser cli;
  const QCommandLineOption portFileOpt("port-file", "The service's port file.", "file");
  const QCommandLineOption urlOpt("url", "The service's web address.", "url");
  const QCommandLineOption seedOpt("seed", "Seed file with the accounts.", "file");
  const QCommandLineOption performerOpt("performer", "Login id of the scripted performer (\"\" for none).", "id");
  const QCommandLineOption memberOpt("member", "Login id of a scripted member (repeatable; \"\" for none).", "id");
  const QCommandLineOption linesOpt("lines", "Lines each member says before logging out.", "n");
  const QCommandLineOption helpOpt({"h", "help"}, "This text.");
  cli.addOptions({helpOpt, portFileOpt, urlOpt, seedOpt, performerOpt, memberOpt, linesOpt});
  if (!cli.parse(QStringList{"lumo-service peers"} + arguments)) return usage(cli.errorText().toStdString());

  if (cli.isSet(helpOpt)) {
    std::cout << usageText();
    for (const auto& option : cli.helpText().split('\n').mid(2)) std::cout << option.toStdString() << "\n";
    return 0;
  }
  std::string web = "https://127.0.0.1:8443";
  if (cli.isSet(urlOpt)) web = cli.value(urlOpt).toStdString();
  if (cli.isSet(portFileOpt)) {
    QFile f(cli.value(portFileOpt));
    if (!f.open(QIODevice::ReadOnly)) return usage("cannot read the port file");
    auto doc = rt::text::parseJson(f.readAll().toStdString());
    if (!doc) return usage("the port file is not the service's");
    web = rt::text::jsonString(*doc, "web", web);
  }
  const svc::DefaultPaths paths = svc::buildDefaultPaths();
  QFile seedFile(cli.isSet(seedOpt) ? cli.value(seedOpt) : QString::fromStdString(paths.seedFile));
  if (!seedFile.open(QIODevice::ReadOnly)) return usage("cannot read the seed file");
  auto seed = parseSeed(seedFile.readAll().toStdString());
  if (!seed) return usage("seed: " + seed.error().describe());

  const std::string performerId = cli.isSet(performerOpt) ? cli.value(performerOpt).toStdString() : "hana";
  QStringList memberIds = cli.values(memberOpt);
  if (memberIds.isEmpty()) memberIds = {"taro"};
  int lines = 12;
  if (cli.isSet(linesOpt)) {
    bool ok = false;
    lines = cli.value(linesOpt).toInt(&ok);
    if (!ok || lines < 1 || lines > 1000) return usage("--lines takes 1 to 1000");
  }

  const std::string trust = paths.certsDir + "/ca.pem";
  desk::QtEventLoop loop;
  desk::QtHttpClient http(loop, trust);
  desk::QtRtmpTransportFactory transports(loop, trust);
  rt::remoting::GatewayClient gateway(loop, http);
  if (auto s = gateway.connect(web + "/pelm/gateway"); !s) return usage(s.error().describe());
  auto log = [](std::string_view line) { rt::debugOut(line); };

  int running = 0;
  auto ended = [&running] {
    if (--running == 0) QCoreApplication::quit();
  };
  std::unique_ptr<peers::ScriptedPerformer> performer;
  std::int64_t roomCode = 0;
  if (!performerId.empty()) {
    const PerformerSeed* account = nullptr;
    for (const auto& p : seed->performers)
      if (p.performer.loginId == performerId) account = &p;
    if (!account) return usage("no performer " + performerId + " in the seed");
    roomCode = account->performer.code;
    performer = std::make_unique<peers::ScriptedPerformer>(
        loop, transports, gateway, http, peers::PerformerScript{account->performer.loginId, account->password}, log);
    performer->onEnded = ended;
  }
  if (roomCode == 0) roomCode = seed->performers.empty() ? 0 : seed->performers.front().performer.code;
  std::vector<std::unique_ptr<peers::ScriptedMember>> members;
  for (const QString& id : memberIds) {
    if (id.isEmpty()) continue;
    const MemberSeed* account = nullptr;
    for (const auto& m : seed->members)
      if (m.member.loginId == id.toStdString()) account = &m;
    if (!account) return usage("no member " + id.toStdString() + " in the seed");
    peers::MemberScript script{account->member.loginId, account->password, roomCode};
    script.lines = lines;
    members.push_back(std::make_unique<peers::ScriptedMember>(loop, transports, gateway, script, log));
    members.back()->onEnded = ended;
  }
  // A gateway call that fails never answers: the service is gone, so the peers stop.
  gateway.onStatus = [&](const rt::remoting::StatusEvent& event) {
    rt::debugOut("gateway call failed (" + event.description + "); the peers stop");
    if (performer) performer->stop();
    for (auto& m : members) m->stop();
  };
  if (!quitOnSignal([&] {
        if (performer) performer->stop();
        for (auto& m : members) m->stop();
      }))
    return usage("no signal pipe");
  if (performer) {
    ++running;
    performer->start();
  }
  for (auto& m : members) {
    ++running;
    m->start();
  }
  if (running == 0) return usage("no peers to run");
  return QCoreApplication::exec();
}

}  // namespace svc
