/*
 * Writes a settings file, launches the service with it and learns the ports it chose by polling a
 * port file the service writes. The setters' values take effect in start(), so they have to be
 * called before it; the ports and push URL are valid after it returns true. stop() ends the
 * process and may be called again, as the destructor does. State lies under the data folder, so
 * another start() on the same object finds what the last run left.
 */
#include "tests/e2e/service_support/service_process.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <fstream>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"

namespace service_e2e {

QCoreApplication& qtApp() {
  // A program that also links the Qt test support may have made it there: one per process.
  if (auto* existing = QCoreApplication::instance()) return *existing;
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static char name[] = "service_http_e2e";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

std::string trustFile() {
  const QByteArray certs = qgetenv("LUMO_CERTS");
  if (!certs.isEmpty()) return certs.toStdString() + "/ca.pem";
  return std::string(qgetenv("LUMO_SOURCE_DIR").constData()) + "/.local/certs/ca.pem";
}

ServiceProcess::ServiceProcess(std::string dataDir) : dataDir_(std::move(dataDir)) { qtApp(); }

ServiceProcess::~ServiceProcess() { stop(); }

bool ServiceProcess::start() {
  const std::string settingsPath = dataDir_ + "/settings.json";
  const std::string portFile = portFile_ = dataDir_ + "/ports.json";
  {
    std::ofstream settings(settingsPath);
    nlohmann::json doc = {{"httpsPort", wantedHttpsPort_}, {"rtmpsPort", 0}, {"pushPort", 0}, {"lowPasswordCost", true},
                          {"chargeIntervalSeconds", chargeIntervalSeconds_}, {"dataDir", dataDir_ + "/state"}};
    // Unset values are left out of the document, which leaves the choice to the service.
    if (!storePublicKey_.empty()) doc["storePublicKey"] = storePublicKey_;
    if (idleUploadIntervalSeconds_ > 0) doc["idleUploadIntervalSeconds"] = idleUploadIntervalSeconds_;
    if (diamondMinGapSeconds_ >= 0) doc["diamondMinGapSeconds"] = diamondMinGapSeconds_;
    if (!faults_.empty()) doc["faults"] = faults_;
    settings << doc.dump();
  }
  // A port file from an earlier run would otherwise be read as this run's ports.
  QFile::remove(QString::fromStdString(portFile));
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Leaks at exit are the service's own tests' concern; here only behaviour counts.
  env.insert("ASAN_OPTIONS", "detect_leaks=0");
  process_->setProcessEnvironment(env);
  process_->start(LUMO_SERVICE_EXE, {"--settings", QString::fromStdString(settingsPath), "--port-file",
                                     QString::fromStdString(portFile)});
  if (!process_->waitForStarted(10'000)) return false;
  // Seeding hashes a few passwords and the pictures are drawn at start-up: allow 60 s.
  QDeadlineTimer deadline(60'000);
  while (!deadline.hasExpired() && process_->state() == QProcess::Running) {
    std::ifstream in(portFile);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An absent or half-written file does not parse as JSON and is simply read again on the next
    // round.
    if (auto doc = rt::text::parseJson(text); doc && rt::text::jsonInt(*doc, "https") > 0) {
      httpsPort_ = static_cast<int>(rt::text::jsonInt(*doc, "https"));
      rtmpsPort_ = static_cast<int>(rt::text::jsonInt(*doc, "rtmps"));
      pushUrl_ = rt::text::jsonString(*doc, "pushUrl");
      return true;
    }
    process_->waitForReadyRead(100);
  }
  return false;
}

int ServiceProcess::stop() {
  // Never started counts as 0; a process that has already ended is left alone and its exit code
  // returned.
  if (!process_ || process_->state() == QProcess::NotRunning) return process_ ? process_->exitCode() : 0;
  process_->terminate();  // SIGTERM to the pid we started
  if (process_->waitForFinished(20'000)) return process_->exitStatus() == QProcess::NormalExit ? process_->exitCode() : -1;
  process_->kill();
  process_->waitForFinished(5'000);
  return -1;
}

std::string ServiceProcess::output() const {
  // readAll() empties the buffer, so a second call returns just what came since the first.
  return process_ ? process_->readAll().toStdString() : std::string();
}

}  // namespace service_e2e
