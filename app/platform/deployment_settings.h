#pragma once
// Settings a deployment changes: service hosts, TLS trust, tokens, the data folder.
// One JSON object; every key is optional, unknown keys are ignored, a key of the wrong
// type (or out of range) makes the whole file an error that names the key. The defaults
// point at the local stand-in service on loopback.

#include <filesystem>
#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace app {

// The log account the local stand-in service accepts.
inline constexpr std::string_view kLocalLogCustomerToken = "0b7d5f3e-2c41-4a8e-9f60-1d2e3c4b5a69";
// The app and event tokens the local stand-in's attribution endpoint accepts.
inline constexpr std::string_view kLocalAttributionToken = "lumodemoapp1";
inline constexpr std::string_view kLocalAttributionEventMemberRegistration = "mreg01";
inline constexpr std::string_view kLocalAttributionEventCompletePayment = "cpay01";
// A running two-shot earns its pair one diamond a period: 30 minutes unless the deployment
// says otherwise (a test deployment shortens it to see several periods).
inline constexpr int kDefaultDiamondPeriodSeconds = 30 * 60;
inline constexpr int kMinDiamondPeriodSeconds = 10;
inline constexpr int kMaxDiamondPeriodSeconds = 24 * 60 * 60;

struct DeploymentSettings {
  std::string webHost = "https://127.0.0.1:8443";
  std::string gatewayUrl = "https://127.0.0.1:8443/pelm/gateway";
  // CA file the TLS connections trust; empty means the system's trust store.
  std::string trustFile;
  bool allowPlainRtmp = false;
  int rtmpsPort = 8444;
  int rtmpPort = 1935;  // used only when plain RTMP is allowed
  // The remote log; an empty host or token turns the remote copy of the log off.
  std::string logHost = "https://127.0.0.1:8443";
  std::string logCustomerToken = std::string(kLocalLogCustomerToken);
  std::string pushAppId;
  // The desktop's push channel (a WebSocket over TLS to the stand-in service's push
  // port); empty turns the desktop's notifications off.
  std::string pushHost = "wss://127.0.0.1:8445";
  // The key the stamp card's bonus request carries: 16 lowercase letters, digits or "_".
  std::string stampBonusKey = "lumo_stamp_bonus";
  // Host of the diamond credit; empty means the web host (diamondHostOrWebHost()).
  std::string diamondHost;
  // The diamond period of a two-shot, kMinDiamondPeriodSeconds to kMaxDiamondPeriodSeconds.
  int diamondPeriodSeconds = kDefaultDiamondPeriodSeconds;
  // Install attribution: the app's token (empty: the SDK is never started) and the two
  // events' tokens.
  std::string attributionToken = std::string(kLocalAttributionToken);
  std::string attributionEventMemberRegistration = std::string(kLocalAttributionEventMemberRegistration);
  std::string attributionEventCompletePayment = std::string(kLocalAttributionEventCompletePayment);
  // The page the update button opens in the system browser (the app's store page, through
  // an attribution tracker link); empty opens nothing.
  std::string marketUrl;
  std::string storePublicKey;
  // The private key with which the desktop's local stand-in store signs purchases (PEM);
  // a real deployment's store signs on its own servers and never uses it.
  std::string storeSigningKeyFile;
  // Where the named local stores live; empty when the environment names no home.
  std::string dataDir;

  const std::string& diamondHostOrWebHost() const { return diamondHost.empty() ? webHost : diamondHost; }
  // The application server: the gateway's host, where the fixed endpoints beside the
  // gateway (settlement, stamp catalogue, start-of-work notice, stamp bonus) live.
  std::string gatewayHost() const;
};

// "scheme://authority" of an address, without its path, query or fragment
// ("https://h:1/pelm/gateway" -> "https://h:1").
std::string originOf(std::string_view url);
// A path on a host setting: the host without its trailing "/"s, then the path
// ("https://h:1/" + "/apk/x.json" -> "https://h:1/apk/x.json").
std::string addressOn(std::string_view host, std::string_view path);

// The defaults, with the paths taken from the environment: trustFile is
// $LUMO_CERTS/ca.pem and storeSigningKeyFile $LUMO_CERTS/store.key when LUMO_CERTS is
// set; dataDir is $XDG_DATA_HOME/lumo-chat or $HOME/.local/share/lumo-chat.
DeploymentSettings defaultDeploymentSettings();

// The settings of a JSON text, each missing key taken from `base`.
rt::Result<DeploymentSettings> parseDeploymentSettings(std::string_view json,
                                                       const DeploymentSettings& base = defaultDeploymentSettings());
// The same for a file; a missing or unreadable file is an error (the caller may fall
// back to the defaults).
rt::Result<DeploymentSettings> loadDeploymentSettings(const std::filesystem::path& file,
                                                      const DeploymentSettings& base = defaultDeploymentSettings());

}  // namespace app
