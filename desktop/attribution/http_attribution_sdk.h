#pragma once
// The desktop's install-attribution SDK: each report is one JSON POST over HTTPS to the
// attribution endpoint (the stand-in service's /attribution/event):
//   {"activity": "install" | "event", "appToken", "environment": "production" | "sandbox",
//    "eventToken", "callbackParameters": {...}, "partnerParameters": {...},
//    "revenue", "currency"}
// start() reports the install once per install: the named local store "lumo.attribution"
// remembers that the endpoint took it, so an install whose report failed is reported at
// the next start. Events tracked before start() are dropped. Answers only reach the
// debug output (as the SDK's log level allows); nothing is retried.

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "runtime/attribution/attribution_sdk.h"
#include "runtime/net/http/http_client.h"
#include "runtime/store/store.h"
#include "runtime/text/json.h"

namespace desk {

class HttpAttributionSdk final : public rt::attribution::AttributionSdk {
 public:
  static constexpr std::string_view STORE_NAME = "lumo.attribution";
  static constexpr std::string_view INSTALL_REPORTED_KEY = "installReported";
  // Where the endpoint lives on the web host.
  static constexpr std::string_view EVENT_PATH = "/attribution/event";
  static constexpr rt::TimeMs REQUEST_TIMEOUT_MS = 30'000;

  // `http` must outlive this object; `endpoint` is the whole address reports go to
  // (the web host with EVENT_PATH); the install flag lives in `folder`.
  HttpAttributionSdk(rt::http::Client& http, rt::store::StoreFolder folder, std::string endpoint);
  // Cancels the reports still under way.
  ~HttpAttributionSdk() override;
  HttpAttributionSdk(const HttpAttributionSdk&) = delete;
  HttpAttributionSdk& operator=(const HttpAttributionSdk&) = delete;

  // Once per object: a later call is ignored. An empty app token leaves the SDK unstarted.
  void start(const rt::attribution::SdkConfig& config) override;
  void trackEvent(const rt::attribution::Event& event) override;

  // Reports sent whose answer has not come yet.
  std::size_t reportsUnderWay() const { return underWay_.size(); }

 private:
  bool installReported() const;
  void markInstallReported();
  void send(rt::text::Json report, bool isInstall);
  void log(rt::attribution::LogLevel level, std::string_view line) const;

  rt::http::Client& http_;
  rt::store::StoreFolder folder_;
  std::string endpoint_;
  std::optional<rt::attribution::SdkConfig> config_;
  std::set<rt::http::RequestId> underWay_;
};

}  // namespace desk
