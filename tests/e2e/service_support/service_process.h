#pragma once
// Starts the real lumo-service on free loopback ports with a fresh data folder and
// ends it (by its own pid) when dropped. Every wait is bounded.

#include <QCoreApplication>
#include <QProcess>

#include <memory>
#include <string>
#include <vector>

namespace service_e2e {

// The one Qt application of the test program.
QCoreApplication& qtApp();

class ServiceProcess {
 public:
  // `dataDir` keeps the state between a stop and the next start.
  explicit ServiceProcess(std::string dataDir);
  ~ServiceProcess();

  // The store key the settlement checks purchases with (Base64 SubjectPublicKeyInfo),
  // from the next start on; without one every settlement is refused.
  void setStorePublicKey(std::string key) { storePublicKey_ = std::move(key); }
  // How often a performer alone on air uploads her idle snapshot, from the next start on.
  void setIdleUploadIntervalSeconds(int seconds) { idleUploadIntervalSeconds_ = seconds; }
  // How often the room charges a member, from the next start on (tests: every second).
  void setChargeIntervalSeconds(int seconds) { chargeIntervalSeconds_ = seconds; }
  // The shortest time between two diamonds of one pair, from the next start on.
  void setDiamondMinGapSeconds(int seconds) { diamondMinGapSeconds_ = seconds; }
  // Faults planned from the next start on ("update 500"; the settings' "faults").
  void setFaults(std::vector<std::string> faults) { faults_ = std::move(faults); }
  // The HTTPS port of the next start (0: a free one), so that a restart keeps its address.
  void setHttpsPort(int port) { wantedHttpsPort_ = port; }
  bool start();
  // SIGTERM, then the exit code once it has ended (-1 when it had to be killed).
  int stop();

  int httpsPort() const { return httpsPort_; }
  int rtmpsPort() const { return rtmpsPort_; }
  const std::string& portFile() const { return portFile_; }
  // "wss://127.0.0.1:PORT", the push channel.
  const std::string& pushUrl() const { return pushUrl_; }
  std::string tokenFile() const { return dataDir_ + "/state/admin.token"; }
  std::string web() const { return "https://127.0.0.1:" + std::to_string(httpsPort_); }
  std::string output() const;

 private:
  std::string dataDir_;
  std::string storePublicKey_;
  int idleUploadIntervalSeconds_ = 0;  // 0: the service's default
  int chargeIntervalSeconds_ = 1;
  int diamondMinGapSeconds_ = -1;  // -1: the service's default
  int wantedHttpsPort_ = 0;
  std::vector<std::string> faults_;
  std::unique_ptr<QProcess> process_;
  std::string portFile_;
  int httpsPort_ = 0;
  int rtmpsPort_ = 0;
  std::string pushUrl_;
};

// The CA file the app trusts: $LUMO_CERTS/ca.pem or the source tree's local certificates.
std::string trustFile();

}  // namespace service_e2e
