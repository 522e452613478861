/*
 * Builds a cast of scripted peers from the command line and a seed file and runs them in one Qt
 * event loop against a live service. Options and accounts are checked first, and a bad value
 * returns with the usage text before a peer has started. The performer, if there is one, and the
 * members share the loop, the transports and the gateway client. Each peer reports its end to a
 * common counter, and the loop quits when that counter is back at zero. A signal or a failed
 * gateway call only asks the peers to stop, so their closing work still runs in the loop.
 */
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
#include "service/peers/hostile_steps.h"
#include "service/peers/scripted_member.h"
#include "service/peers/scripted_performer.h"
#include "service/quit_on_signal.h"
#include "service/state/seed.h"

namespace svc {

namespace {

// What the command does: its form and actions.
const char* usageText() {
  return "usage: lumo-service peers [--port-file F | --url URL] [--seed FILE] [--performer ID] [--room CODE] "
         "[--member ID[:ROLE[:TURNS]]]... [--entry-gap-ms N] [--crowd] [--hostile] [--lines N] [--gap-ms N]\n"
         "  [--random-seed N] [--plain-rtmp]\n"
         "  defaults: performer hana, member taro (chatter), accounts and passwords from service/demo_seed.json;\n"
         "  --performer \"\" or --member \"\" runs none of them; with no performer, --room CODE is the room\n"
         "  the members enter (a performer of the app on air there); ID:ROLE:TURNS is a member who stays for\n"
         "  TURNS turns instead of --lines; --entry-gap-ms N: the --member people come in one by one, N ms\n"
         "  apart in the order given, once they find her on air (default 0: all at once)\n"
         "  roles: chatter (lines after a typing notice, every third turn a stamp), peeper (enters peeping,\n"
         "  sends two requests, then joins the party), twoshot (asks once for a two-shot when he is the main\n"
         "  member, sends the synthetic camera and tone and after 20 s asks her to end it), whisperer (every\n"
         "  other turn a whisper), giver (a stamp, then a present), hostile (the hostile steps, one every\n"
         "  2 s, then leaves)\n"
         "  --crowd: kenta:chatter shota:peeper daiki:twoshot yuto:whisperer ren:giver, entering one by one\n"
         "  --hostile: also kuro:hostile\n"
         "  --gap-ms N: a member's mean gap between turns (default 15000), each gap give or take two fifths\n"
         "  of it; M members then say M * 1000 / N lines a second together (the hostile keeps his 2 s);\n"
         "  at the end: the public lines and stamps the members sent (\"peers: N chat lines sent\")\n";
}

int usage(const std::string& why) {
  std::cerr << "lumo-service peers: " << why << "\n" << usageText();
  return 2;
}

using Cast = peers::MemberCast;

// The demo's room of people, in the order they come in.
const Cast kCrowd[] = {{"kenta", peers::MemberRole::Chatter, std::nullopt},
                       {"shota", peers::MemberRole::Peeper, std::nullopt},
                       {"daiki", peers::MemberRole::TwoShot, std::nullopt},
                       {"yuto", peers::MemberRole::Whisperer, std::nullopt},
                       {"ren", peers::MemberRole::Giver, std::nullopt}};
const Cast kHostile{"kuro", peers::MemberRole::Hostile, std::nullopt};
constexpr rt::TimeMs kCrowdEntryGapMs = 8'000;
constexpr rt::TimeMs kHostileStepMs = 2'000;

}  // namespace

// Needs a QCoreApplication already made by the caller, since exec() and quit() act on it. Returns
// 0 after the help text, 2 when a check fails, and otherwise what the event loop returned.
int runPeersCommand(const QStringList& arguments) {
  QCommandLineParser cli;
  const QCommandLineOption portFileOpt("port-file", "The service's port file.", "file");
  const QCommandLineOption urlOpt("url", "The service's web address.", "url");
  const QCommandLineOption seedOpt("seed", "Seed file with the accounts.", "file");
  const QCommandLineOption performerOpt("performer", "Login id of the scripted performer (\"\" for none).", "id");
  const QCommandLineOption memberOpt("member",
                                     "A scripted member, login id, role and his own turns (repeatable; \"\" for none).",
                                     "id[:role[:turns]]");
  const QCommandLineOption entryGapOpt("entry-gap-ms", "The --member people come in this many ms apart (0 to 600000).",
                                       "n");
  const QCommandLineOption roomOpt("room", "With no scripted performer: the code of the room the members enter "
                                   "(default: the seed's first performer).", "code");
  const QCommandLineOption crowdOpt("crowd", "The demo's room of five people.");
  const QCommandLineOption hostileOpt("hostile", "Also the hostile member kuro.");
  const QCommandLineOption linesOpt("lines", "Turns each member (but the hostile) takes before logging out.", "n");
  const QCommandLineOption gapOpt("gap-ms", "A member's mean gap between turns, in ms (500 to 600000).", "n");
  const QCommandLineOption seedRandomOpt("random-seed", "Seed of the members' choices (default 1).", "n");
  const QCommandLineOption plainOpt("plain-rtmp",
                                    "The service allows plain RTMP (else taken from the port file's \"rtmp\").");
  const QCommandLineOption helpOpt({"h", "help"}, "This text.");
  cli.addOptions({helpOpt, portFileOpt, urlOpt, seedOpt, performerOpt, roomOpt, memberOpt, entryGapOpt, crowdOpt,
                  hostileOpt, linesOpt, gapOpt, seedRandomOpt, plainOpt});
  // QCommandLineParser takes the first entry as the program name and skips it, so the command's
  // name goes in front; without it the first real argument would be lost.
  if (!cli.parse(QStringList{"lumo-service peers"} + arguments)) return usage(cli.errorText().toStdString());

  if (cli.isSet(helpOpt)) {
    std::cout << usageText();
    for (const auto& option : cli.helpText().split('\n').mid(2)) std::cout << option.toStdString() << "\n";
    return 0;
  }
  std::string web = "https://127.0.0.1:8443";
  bool allowPlainRtmp = cli.isSet(plainOpt);
  if (cli.isSet(urlOpt)) web = cli.value(urlOpt).toStdString();
  // The port file is read after --url and so wins when both are given; the address known so far is
  // passed along as the fallback for a file without "web".
  if (cli.isSet(portFileOpt)) {
    QFile f(cli.value(portFileOpt));
    if (!f.open(QIODevice::ReadOnly)) return usage("cannot read the port file");
    auto doc = rt::text::parseJson(f.readAll().toStdString());
    if (!doc) return usage("the port file is not the service's");
    web = rt::text::jsonString(*doc, "web", web);
    // A plain RTMP port in use means getFCS hands it out.
    if (doc->contains("rtmp") && (*doc)["rtmp"].is_number()) allowPlainRtmp = true;
  }
  const svc::DefaultPaths paths = svc::buildDefaultPaths();
  QFile seedFile(cli.isSet(seedOpt) ? cli.value(seedOpt) : QString::fromStdString(paths.seedFile));
  if (!seedFile.open(QIODevice::ReadOnly)) return usage("cannot read the seed file");
  auto seed = parseSeed(seedFile.readAll().toStdString());
  if (!seed) return usage("seed: " + seed.error().describe());

  const std::string performerId = cli.isSet(performerOpt) ? cli.value(performerOpt).toStdString() : "hana";
  std::vector<Cast> cast;
  for (const QString& value : cli.values(memberOpt)) {
    // An empty value adds nobody, yet the option still counts as set, which is how --member ""
    // keeps the default member out.
    if (value.isEmpty()) continue;
    auto member = peers::parseMemberCast(value.toStdString());
    if (!member) return usage("--member " + value.toStdString() + ": " + member.error().describe());
    cast.push_back(std::move(*member));
  }
  // The default member comes only when none of the three member options is given, so --crowd or
  // --hostile by itself does not bring him along.
  if (!cli.isSet(memberOpt) && !cli.isSet(crowdOpt) && !cli.isSet(hostileOpt))
    cast.push_back({"taro", peers::MemberRole::Chatter, std::nullopt});
  rt::TimeMs entryGap = 0;
  if (cli.isSet(entryGapOpt)) {
    bool ok = false;
    entryGap = cli.value(entryGapOpt).toInt(&ok);
    if (!ok || entryGap < 0 || entryGap > 600'000) return usage("--entry-gap-ms takes 0 to 600000");
  }
  // The cast is one list in three stretches: named members below crowdFrom, the crowd from there
  // up to crowdTo, then the hostile member. With two --member options and --crowd the bounds are 2
  // and 7. The entry delays further down depend on this order.
  const std::size_t crowdFrom = cast.size();
  if (cli.isSet(crowdOpt)) cast.insert(cast.end(), std::begin(kCrowd), std::end(kCrowd));
  const std::size_t crowdTo = cast.size();
  if (cli.isSet(hostileOpt)) cast.push_back(kHostile);
  int lines = 12;
  if (cli.isSet(linesOpt)) {
    bool ok = false;
    lines = cli.value(linesOpt).toInt(&ok);
    if (!ok || lines < 1 || lines > 1000) return usage("--lines takes 1 to 1000");
  }
  peers::MemberPace pace;
  if (cli.isSet(gapOpt)) {
    bool ok = false;
    const int gap = cli.value(gapOpt).toInt(&ok);
    if (!ok || gap < 500 || gap > 600'000) return usage("--gap-ms takes 500 to 600000");
    pace = peers::memberPace(gap);
  }
  std::uint32_t randomSeed = 1;
  if (cli.isSet(seedRandomOpt)) {
    bool ok = false;
    randomSeed = cli.value(seedRandomOpt).toUInt(&ok);
    if (!ok) return usage("--random-seed takes a number from 0 to 4294967295");
  }

  const std::string trust = paths.certsDir + "/ca.pem";
  // These are declared before the peers that hold references to them: locals are destroyed in
  // reverse order, so the members and the performer go first and the loop goes last.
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
  if (cli.isSet(roomOpt)) {
    bool ok = false;
    roomCode = cli.value(roomOpt).toLongLong(&ok);
    // A code is accepted only when no performer runs, because a scripted performer brings her own
    // room code. The performer defaults to hana, so --room 1234 by itself is refused and needs
    // --performer "" beside it.
    if (!ok || roomCode <= 0 || !performerId.empty()) return usage("--room takes a performer code, with --performer \"\"");
  }
  if (!performerId.empty()) {
    const PerformerSeed* account = nullptr;
    for (const auto& p : seed->performers)
      if (p.performer.loginId == performerId) account = &p;
    if (!account) return usage("no performer " + performerId + " in the seed");
    roomCode = account->performer.code;
    performer = std::make_unique<peers::ScriptedPerformer>(
        loop, transports, gateway, http,
        peers::PerformerScript{.id = account->performer.loginId, .password = account->password, .allowPlainRtmp = allowPlainRtmp},
        log);
    performer->onEnded = ended;
  }
  if (roomCode == 0) roomCode = seed->performers.empty() ? 0 : seed->performers.front().performer.code;
  std::vector<std::unique_ptr<peers::ScriptedMember>> members;
  for (std::size_t i = 0; i < cast.size(); ++i) {
    const MemberSeed* account = nullptr;
    for (const auto& m : seed->members)
      if (m.member.loginId == cast[i].id) account = &m;
    if (!account) return usage("no member " + cast[i].id + " in the seed");
    peers::MemberScript script{account->member.loginId, account->password, roomCode, cast[i].role};
    // The member's code shifts the common seed: with --random-seed 1, code 500 gives 501. Members
    // with different codes thus start from different seeds, and the same option value gives each
    // of them his seed again. The unsigned sum wraps instead of overflowing.
    script.seed = randomSeed + static_cast<std::uint32_t>(account->member.code);
    script.allowPlainRtmp = allowPlainRtmp;
    script.lines = cast[i].turns.value_or(lines);
    script.lineEveryMs = pace.everyMs;
    script.lineJitterMs = pace.jitterMs;
    // The crowd comes in one by one, as people do, and so do the named members when asked.
    if (i < crowdFrom) script.enterAfterMs = static_cast<rt::TimeMs>(i) * entryGap;
    // The wait is counted from the crowd's first place, not from the start of the list: with two
    // named members, kenta at index 2 waits 0 ms, shota 8000 and ren at index 6 waits 32000. The
    // hostile member lies past crowdTo and gets neither delay.
    if (i >= crowdFrom && i < crowdTo) script.enterAfterMs = static_cast<rt::TimeMs>(i - crowdFrom) * kCrowdEntryGapMs;
    if (cast[i].role == peers::MemberRole::Hostile) {
      // One turn for each step, since turn n runs step n - 1. This overrides --lines, a count
      // given as ID:hostile:TURNS and the --gap-ms pace; with no jitter the turns come evenly,
      // 2000 ms apart.
      script.lines = static_cast<int>(peers::hostileSteps().size());
      script.lineEveryMs = kHostileStepMs;
      script.lineJitterMs = 0;
    }
    members.push_back(std::make_unique<peers::ScriptedMember>(loop, transports, gateway, script, log));
    members.back()->onEnded = ended;
  }
  // A gateway call that fails never answers: the service is gone, so the peers stop.
  gateway.onStatus = [&](const rt::remoting::StatusEvent& event) {
    rt::debugOut("gateway call failed (" + event.description + "); the peers stop");
    // stop() on a member logs him out and posts the closing, so onEnded still arrives through the
    // loop and brings the counter down. A member who has already ended is not reported a second
    // time.
    if (performer) performer->stop();
    for (auto& m : members) m->stop();
  };
  if (!quitOnSignal([&] {
        if (performer) performer->stop();
        for (auto& m : members) m->stop();
      }))
    return usage("no signal pipe");
  if (performer) {
    // Counted before start(), so that a peer ending at once could not take the counter below zero
    // and past the value that quits the loop.
    ++running;
    performer->start();
  }
  for (auto& m : members) {
    ++running;
    m->start();
  }
  // Reached with --performer "" and --member "" together: with nobody to report an end, exec()
  // would wait for ever.
  if (running == 0) return usage("no peers to run");
  const int result = QCoreApplication::exec();
  // The member objects outlive the loop's run, so those who left early are still counted. Stamps
  // are included, because they go out through say() as lines do.
  int chatLines = 0;
  for (const auto& m : members) chatLines += m->chatLinesSent();
  rt::debugOut("peers: " + std::to_string(chatLines) + " chat lines sent");
  return result;
}

}  // namespace svc
