#pragma once
// The install-attribution endpoint: POST /attribution/event with one JSON report of the
// app's attribution SDK, an install or a tracked event:
//   {"activity": "install" | "event", "appToken": 12 lowercase letters or digits (the
//    service's attributionAppToken), "environment": "production" | "sandbox",
//    "eventToken": 6 lowercase letters or digits (events only),
//    "callbackParameters": {name: text}, "partnerParameters": {name: text} (optional),
//    "revenue": number >= 0 with "currency": three capital letters (optional, together)}
// Each accepted report is stored once per request; anything else is refused with a 4xx
// and a one-line reason, and nothing is stored.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "service/http/message.h"
#include "service/settings.h"
#include "service/state/service_state.h"

namespace svc::web {

class AttributionEndpoint {
 public:
  static constexpr const char* kPath = "/attribution/event";
  static constexpr std::size_t kMaxBody = 16 * 1024;
  static constexpr std::size_t kMaxParameters = 32;       // per table
  static constexpr std::size_t kMaxParameterName = 64;    // bytes
  static constexpr std::size_t kMaxParameterValue = 512;  // bytes

  using Clock = std::function<std::int64_t()>;  // Unix seconds
  using Log = std::function<void(std::string_view)>;

  AttributionEndpoint(ServiceState& state, const Settings& settings, Clock clock, Log log)
      : state_(state), settings_(settings), clock_(std::move(clock)), log_(std::move(log)) {}

  http::Response handle(const http::Request& request);

 private:
  http::Response refuse(const http::Request& request, int status, std::string_view reason);

  ServiceState& state_;
  const Settings& settings_;
  Clock clock_;
  Log log_;
};

// A report read from a request body, or the reason it is refused. The app token is only
// checked for its form here; the endpoint compares it with the setting.
rt::Result<AttributionRecord> parseAttributionReport(std::string_view body);

// One stored report as one JSON line (no line break), as the admin listing prints it.
std::string attributionJsonLine(const AttributionRecord& record);

}  // namespace svc::web
