#pragma once
// The hosted install-attribution service's SDK as the app uses it, by role: configure and
// start it once, then track events made from an event token, with callback and partner
// parameters and an optional revenue. The app reads no answer.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rt::attribution {

enum class Environment { Sandbox, Production };
enum class LogLevel { Verbose, Info, Warn, Error, Suppress };

struct SdkConfig {
  std::string appToken;
  Environment environment = Environment::Production;
  LogLevel logLevel = LogLevel::Verbose;
};

using Parameters = std::vector<std::pair<std::string, std::string>>;

struct Revenue {
  double amount = 0;
  std::string currency;
};

struct Event {
  std::string token;
  Parameters callbackParameters;
  Parameters partnerParameters;
  std::optional<Revenue> revenue;
};

class AttributionSdk {
 public:
  virtual ~AttributionSdk() = default;
  virtual void start(const SdkConfig& config) = 0;
  // Ignored before start().
  virtual void trackEvent(const Event& event) = 0;
};

}  // namespace rt::attribution
