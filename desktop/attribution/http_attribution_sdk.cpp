/*
 * Turns the install and the app's tracked events into JSON reports and posts them to one endpoint.
 * start() has to come first, because it stores the configuration that send() reads for every
 * report. Both kinds of report go through send(), which keeps the request's id in a set until the
 * answer arrives. A successful answer to the install report writes a flag to the local store, and
 * later starts read that flag before deciding to send.
 */
#include "desktop/attribution/http_attribution_sdk.h"

#include "runtime/core/debug_output.h"

namespace desk {

namespace {

using rt::attribution::LogLevel;
using rt::text::Json;

// Starts from an empty object, so an event without parameters carries {} and not null.
Json table(const rt::attribution::Parameters& parameters) {
  Json object = Json::object();
  for (const auto& [name, value] : parameters) object[name] = value;
  return object;
}

}  // namespace

HttpAttributionSdk::HttpAttributionSdk(rt::http::Client& http, rt::store::StoreFolder folder, std::string endpoint)
    : http_(http), folder_(std::move(folder)), endpoint_(std::move(endpoint)) {}

HttpAttributionSdk::~HttpAttributionSdk() {
  // The completions hold a plain this, so requests still waiting are cancelled before the members
  // go away.
  for (const auto id : underWay_) http_.cancel(id);
}

void HttpAttributionSdk::start(const rt::attribution::SdkConfig& config) {
  if (config_) return rt::debugOut("attribution: already started");
  // Returns before config_ is set, so start() can still be called again with a token.
  if (config.appToken.empty()) return rt::debugOut("attribution: no app token, not started");
  // Set before the calls below: log() takes its level from it and send() dereferences it.
  config_ = config;
  log(LogLevel::Info, "attribution: started");
  if (installReported()) return;
  send({{"activity", "install"}}, true);
}

void HttpAttributionSdk::trackEvent(const rt::attribution::Event& event) {
  if (!config_) return rt::debugOut("attribution: event " + event.token + " dropped: the SDK is not started");
  Json report = {{"activity", "event"},
                 {"eventToken", event.token},
                 {"callbackParameters", table(event.callbackParameters)},
                 {"partnerParameters", table(event.partnerParameters)}};
  // Amount and currency travel together; an event without revenue has neither key.
  if (event.revenue) {
    report["revenue"] = event.revenue->amount;
    report["currency"] = event.revenue->currency;
  }
  send(std::move(report), false);
}

bool HttpAttributionSdk::installReported() const {
  auto store = folder_.open(STORE_NAME);
  // A store that does not open, or has no flag yet, counts as not reported, so the install is sent
  // again.
  return store && store->boolean(INSTALL_REPORTED_KEY).value_or(false);
}

void HttpAttributionSdk::markInstallReported() {
  auto store = folder_.open(STORE_NAME);
  if (!store) return log(LogLevel::Warn, "attribution: install flag not kept: " + store.error().describe());
  store->setBoolean(std::string(INSTALL_REPORTED_KEY), true);
  if (auto flushed = store->close(); !flushed)
    log(LogLevel::Warn, "attribution: install flag not kept: " + flushed.error().describe());
}

void HttpAttributionSdk::send(Json report, bool isInstall) {
  report["appToken"] = config_->appToken;
  report["environment"] = config_->environment == rt::attribution::Environment::Production ? "production" : "sandbox";
  const std::string body = rt::text::writeJson(report);
  const std::string what = isInstall ? std::string("install") : "event " + report["eventToken"].get<std::string>();
  log(LogLevel::Info, "attribution: sending " + what);
  log(LogLevel::Verbose, "attribution: report " + body);

  auto request = rt::http::post(endpoint_, "application/json", body);
  request.timeoutMs = REQUEST_TIMEOUT_MS;
  // The id is known only once send() returns; the completion always runs later, on the loop.
  auto id = std::make_shared<rt::http::RequestId>(0);
  *id = http_.send(std::move(request), [this, id, isInstall, what](rt::Result<rt::http::Response> answer) {
    // Done first for every outcome, so a failed or refused report does not stay counted as under
    // way.
    underWay_.erase(*id);
    if (!answer) return log(LogLevel::Warn, "attribution: " + what + " not reported: " + answer.error().describe());
    if (!answer->isSuccess())
      return log(LogLevel::Warn, "attribution: " + what + " refused with " + std::to_string(answer->status));
    log(LogLevel::Verbose, "attribution: " + what + " reported");
    if (isInstall) markInstallReported();
  });
  underWay_.insert(*id);
}

// A line is shown when its level is at least the configured one, and Suppress silences them all.
// Until a configuration exists, Info applies. The messages about a missing start or token go
// straight to the debug output and skip this filter.
void HttpAttributionSdk::log(LogLevel level, std::string_view line) const {
  const LogLevel shown = config_ ? config_->logLevel : LogLevel::Info;
  if (shown == LogLevel::Suppress || level < shown) return;
  rt::debugOut(line);
}

}  // namespace desk
