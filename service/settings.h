#pragma once
// The service's settings: one JSON file, every key optional. Defaults bind loopback only,
// serve HTTPS on 8443, RTMPS on 8444 and the push channel (WebSocket over TLS) on 8445,
// and take the local test certificate.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "service/faults/fault_plan.h"

namespace svc {

struct Settings {
  std::string bindAddress = "127.0.0.1";
  int httpsPort = 8443;
  int rtmpsPort = 8444;
  int pushPort = 8445;
  bool allowPlainRtmp = false;
  int rtmpPort = 1935;
  std::string certFile;  // default <certs>/server.pem
  std::string keyFile;   // default <certs>/server.key
  std::string dataDir;   // database and uploads
  std::string siteDir;   // page templates and style sheet
  std::string seedFile;  // accounts of a fresh state
  bool lowPasswordCost = false;  // only for tests: cheaper hashes

  // Documents handed to the app.
  int appVersion = 21;
  int appVersionIos = 21;
  int urlSetVersion = 1;
  int urlSetVersionIos = 1;
  std::string performerUrlType = "nira";

  std::string logCustomerToken = "0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69";
  std::string stampBonusKey = "lumo_stamp_bonus";
  // The app's token at the install-attribution endpoint (12 lowercase letters or digits);
  // the app's default, so the demo's reports are accepted.
  std::string attributionAppToken = "lumodemoapp1";
  // The store's public key (Base64 SubjectPublicKeyInfo) that signs purchase data.
  std::string storePublicKey;
  // Token of the admin endpoint; empty: a fresh one each start, in <dataDir>/admin.token.
  std::string adminToken;

  int diamondMinGapSeconds = 29 * 60;
  int chargeIntervalSeconds = 60;  // a room's charging period; shorter only for tests
  int maxRoomMembers = 20;         // members in one room at a time; more get "ng-maxlogin"
  int maxConnections = 256;
  int idleTimeoutSeconds = 30;
  int idleUploadIntervalSeconds = 60;  // how often an on-air performer alone sends a snapshot
  // Faults planned from the start ("update 500", ...), as `lumo-service admin fault` sets them.
  std::vector<Fault> faults;
};

// Exactly `length` lowercase ASCII letters or digits: the attribution service's tokens.
bool isLowercaseToken(std::string_view text, std::size_t length);

// `certsDir` and `sourceDir` supply the path defaults ($LUMO_CERTS, the source tree).
// Where the files the settings name lie by default: in the source tree for a build of it,
// in the installed layout (<prefix>/share/lumo and the user's folders) for a package.
struct DefaultPaths {
  std::string certsDir;  // server.pem and server.key
  std::string dataDir;
  std::string siteDir;
  std::string seedFile;
};
DefaultPaths sourceTreePaths(const std::string& certsDir, const std::string& sourceDir);

rt::Result<Settings> parseSettings(std::string_view json, const DefaultPaths& paths);
Settings defaultSettings(const DefaultPaths& paths);

}  // namespace svc
