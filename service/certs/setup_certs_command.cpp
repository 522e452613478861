/*
 * Reads the options, has makeLocalCertificates do the work and reports the result. Messages go to
 * stderr and only the JSON settings line to stdout, so the output can be redirected into a file.
 * The exit code is 2 for a wrong command line and 1 when the certificates could not be made.
 */
#include "service/certs/setup_certs_command.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <iostream>

#include "runtime/text/json.h"
#include "service/certs/local_certificates.h"
#include "service/default_paths.h"

namespace svc {

int runSetupCertsCommand(const QStringList& args) {
  QCommandLineParser cli;
  cli.setApplicationDescription(
      "Makes a local certificate authority (ca.pem) and a certificate for 127.0.0.1, ::1 and localhost "
      "signed by it (server.pem, server.key) in DIR, and prints the app's settings line that trusts it.");
  cli.addHelpOption();
  const QCommandLineOption replaceOpt("replace", "Replace certificates that exist already.");
  cli.addOption(replaceOpt);
  cli.addPositionalArgument("DIR", "Folder for the certificates (default: the service's certificate folder).");
  if (!cli.parse(QStringList{QStringLiteral("lumo-service setup-certs")} + args)) {
    std::cerr << "lumo-service setup-certs: " << cli.errorText().toStdString() << "\n";
    return 2;
  }
  if (cli.isSet(QStringLiteral("help"))) {
    std::cout << cli.helpText().toStdString();
    return 0;
  }
  if (cli.positionalArguments().size() > 1) {
    std::cerr << "lumo-service setup-certs: one folder at most\n";
    return 2;
  }
  // A given folder is made absolute because the path is printed for another program, which may run
  // in another directory: "certs" given in /srv becomes /srv/certs.
  const std::string dir = cli.positionalArguments().isEmpty()
                              ? buildDefaultPaths().certsDir
                              : QDir(cli.positionalArguments().front()).absolutePath().toStdString();
  // Without --replace this fails as soon as one of the three files exists.
  const auto made = certs::makeLocalCertificates(dir, cli.isSet(replaceOpt));
  if (!made) {
    std::cerr << "lumo-service setup-certs: " << made.error().describe() << "\n";
    return 1;
  }
  std::cerr << "made " << made->caFile.string() << ", " << made->certFile.string() << " and " << made->keyFile.string()
            << "\nthe service takes them with LUMO_CERTS=" << dir << " or the settings certFile and keyFile;"
            << " the app trusts them with this settings line:\n";
  // Written by the JSON writer rather than by hand, so that quotes or backslashes in the path are
  // escaped.
  std::cout << rt::text::writeJson(rt::text::Json::object({{"trustFile", made->caFile.string()}})) << "\n";
  return 0;
}

}  // namespace svc
