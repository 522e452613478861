/*
 * Turns one command line into one HTTPS form POST to the running service and prints the reply. The
 * options settle the web address and the token file, the action word picks the path and the form
 * fields, and the request then goes out with the token as a bearer header. The reply arrives
 * through a callback while this code runs Qt's event loop by hand, so to the caller the command is
 * a plain blocking call. The exit code is 2 for a command that was never sent, 1 for a failed or
 * refused request and 0 for success.
 */
#include "service/admin/admin_command.h"

#include "service/default_paths.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

#include <iostream>
#include <optional>

#include "desktop/runtime/qt_event_loop.h"
#include "desktop/runtime/qt_http_client.h"
#include "runtime/text/form_coding.h"
#include "runtime/text/json.h"

namespace svc {

namespace {

// What the command does: its form and actions.
const char* usageText() {
  return "usage: lumo-service admin [--port-file F | --url URL] [--token-file F] ACTION\n"
         "  message ROOM TEXT   system message to a room\n"
         "  ban MEMBER          ban a member and send him out\n"
         "  end ROOM            end a room (everyone logs out)\n"
         "  chime ROOM          ring the performer's chime\n"
         "  push MEMBER TEXT [CATEGORY]\n"
         "                      notification to the devices registered for a member code\n"
         "  attribution         the stored install-attribution reports, one JSON line each\n"
         "  reports             the members' stored reports from the rooms, one JSON line each\n"
         "  diamonds            every credited diamond (performer, member, time), one JSON line each\n"
         "  fault STAGE KIND    break a stage: KIND silent, close, 500 or garbage; STAGE update,\n"
         "                      urlset, pages, a gateway operation's name, handshake, connect,\n"
         "                      registration, join, play, publish, settlement, or midstay (at once)\n"
         "  fault clear         every stage works again\n"
         "  stamp-card PERFORMER STAMPS MINUTES\n"
         "                      set a performer's (code or login) stamp card: 0 to 10 stamps, one\n"
         "                      every 1 to 1440 minutes on air, counted from now, no bonus paid yet\n"
         "  stamp-bonuses       the granted stamp-card bonuses, one JSON line each\n";
}

// Returns 2, so that a caller can write "return usage(...)" and a script can tell a wrong command
// line from a request that failed (1).
int usage(const char* why) {
  std::cerr << "lumo-service admin: " << why << "\n" << usageText();
  return 2;
}

// An unreadable file and an empty one both give an empty string, which the callers treat as an
// error. The trimming matters for the token: a newline at the end of the file would otherwise end
// up in the Authorization header.
std::string readAll(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().trimmed().toStdString();
}

}  // namespace

// Needs a QCoreApplication that exists already, because the wait for the reply runs its events.
int runAdminCommand(const QStringList& arguments) {
  QCommandLineParser cli;
  const QCommandLineOption portFileOpt("port-file", "The service's port file (its \"web\" address is used).", "file");
  const QCommandLineOption urlOpt("url", "The service's web address.", "url");
  const QCommandLineOption tokenFileOpt("token-file", "File holding the admin token.", "file");
  const QCommandLineOption helpOpt({"h", "help"}, "This text.");
  cli.addOptions({helpOpt, portFileOpt, urlOpt, tokenFileOpt});
  // parse() takes the first word of the list as the program's name and skips it, hence the one put
  // in front. Unlike process(), it reports an error instead of ending the program, so the exit
  // code stays with this function.
  if (!cli.parse(QStringList{"lumo-service admin"} + arguments)) return usage(cli.errorText().toUtf8().constData());
  if (cli.isSet(helpOpt)) {
    std::cout << usageText();
    // Qt's help text starts with its own usage line and a blank line. mid(2) drops both, as
    // usageText() has given the form already.
    for (const auto& option : cli.helpText().split('\n').mid(2)) std::cout << option.toStdString() << "\n";
    return 0;
  }
  const QStringList rest = cli.positionalArguments();
  if (rest.isEmpty()) return usage("no action");

  std::string web = "https://127.0.0.1:8443";
  if (cli.isSet(urlOpt)) web = cli.value(urlOpt).toStdString();
  // Read after --url, so with both options given the port file's address replaces the URL.
  if (cli.isSet(portFileOpt)) {
    auto doc = rt::text::parseJson(readAll(cli.value(portFileOpt)));
    if (!doc) return usage("the port file is not the service's");
    web = rt::text::jsonString(*doc, "web", web);
  }
  const svc::DefaultPaths paths = svc::buildDefaultPaths();
  const QString tokenFile =
      cli.isSet(tokenFileOpt) ? cli.value(tokenFileOpt) : QString::fromStdString(paths.dataDir + "/admin.token");
  const std::string token = readAll(tokenFile);
  // Stops before anything is sent: the service refuses a request without a token anyway, and here
  // the message can name the likely cause.
  if (token.empty()) return usage("no admin token (is the service running? see --token-file)");

  std::string path;
  rt::text::FormFields form;
  const QString action = rest[0];
  // Each branch checks the number of words along with the action, so a missing or extra word falls
  // through to the usage error. A TEXT with spaces must therefore be quoted in the shell: message
  // 12 hello there has four words and is refused. The values themselves are checked by the
  // service, not here.
  if (action == "message" && rest.size() == 3) {
    path = "/admin/message";
    form = {{"room", rest[1].toStdString()}, {"text", rest[2].toStdString()}};
  } else if (action == "ban" && rest.size() == 2) {
    path = "/admin/ban";
    form = {{"member", rest[1].toStdString()}};
  } else if (action == "end" && rest.size() == 2) {
    path = "/admin/end";
    form = {{"room", rest[1].toStdString()}};
  } else if (action == "chime" && rest.size() == 2) {
    path = "/admin/chime";
    form = {{"room", rest[1].toStdString()}};
  } else if (action == "push" && (rest.size() == 3 || rest.size() == 4)) {
    path = "/admin/push";
    form = {{"member", rest[1].toStdString()}, {"text", rest[2].toStdString()}};
    if (rest.size() == 4) form.push_back({"category", rest[3].toStdString()});
  } else if (action == "fault" && rest.size() == 2 && rest[1] == "clear") {
    path = "/admin/fault/clear";
  } else if (action == "fault" && rest.size() == 3) {
    path = "/admin/fault";
    form = {{"stage", rest[1].toStdString()}, {"kind", rest[2].toStdString()}};
  } else if (action == "attribution" && rest.size() == 1) {
    path = "/admin/attribution";
  } else if (action == "reports" && rest.size() == 1) {
    path = "/admin/reports";
  } else if (action == "stamp-card" && rest.size() == 4) {
    path = "/admin/stamp-card";
    form = {{"performer", rest[1].toStdString()},
            {"stamps", rest[2].toStdString()},
            {"interval", rest[3].toStdString()}};
  } else if (action == "stamp-bonuses" && rest.size() == 1) {
    path = "/admin/stamp-bonuses";
  } else if (action == "diamonds" && rest.size() == 1) {
    path = "/admin/diamonds";
  } else {
    return usage("unknown action or wrong number of arguments");
  }

  const std::string trust = paths.certsDir + "/ca.pem";
  desk::QtEventLoop loop;
  desk::QtHttpClient http(loop, trust);
  // The listing actions leave the form empty but are sent as a POST like the others.
  auto request = rt::http::post(web + path, "application/x-www-form-urlencoded", rt::text::encodeForm(form));
  request.headers.push_back({"Authorization", "Bearer " + token});
  request.timeoutMs = 10'000;
  // Two levels of failure: an empty optional means the callback has not run yet, a Result without
  // a value means the request itself failed.
  std::optional<rt::Result<rt::http::Response>> answer;
  http.send(std::move(request), [&](rt::Result<rt::http::Response> r) { answer = std::move(r); });
  // Longer than the request's own 10 seconds, so that a slow service is normally reported through
  // the request's error. This limit only ends the wait when no callback comes at all.
  QDeadlineTimer deadline(15'000);
  while (!answer && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  if (!answer) return std::cerr << "lumo-service admin: no answer\n", 1;
  if (!*answer) return std::cerr << "lumo-service admin: " << answer->error().describe() << "\n", 1;
  // The listing is printed bare, so that it can be read as JSON lines.
  const bool listing = path == "/admin/attribution" || path == "/admin/reports" || path == "/admin/stamp-bonuses" ||
                       path == "/admin/diamonds";
  if (listing && (*answer)->isSuccess()) return std::cout << (*answer)->body, 0;
  // The service's texts end with a newline of their own, so none is added. A listing that was
  // refused also comes here and shows its status.
  std::cout << (*answer)->status << " " << (*answer)->body;
  return (*answer)->isSuccess() ? 0 : 1;
}

}  // namespace svc
