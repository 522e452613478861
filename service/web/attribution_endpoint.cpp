/*
 * Turns one POSTed JSON report into a stored record, or into a refusal whose reason goes both to
 * the log and to the sender. The cheap checks on method, content type and size come first, then
 * parseAttributionReport() validates the whole body, and only a well-formed report has its app
 * token compared with the setting. The receive time is added just before the record goes to the
 * service state, so a refused report changes nothing there. attributionJsonLine() goes the other
 * way and rebuilds nested JSON from the parameter texts that were dumped at intake.
 */
#include "service/web/attribution_endpoint.h"

#include <sodium.h>

#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "runtime/text/utf8.h"

namespace svc::web {

namespace {

using nlohmann::json;

// The bound is inclusive: a revenue of exactly 1e9 passes.
constexpr double kMaxRevenue = 1e9;

// Checks the form, not a list of real currencies: "ABC" passes, while "usd" and "US" fail.
bool isCurrency(std::string_view text) {
  if (text.size() != 3) return false;
  for (char c : text)
    if (c < 'A' || c > 'Z') return false;
  return true;
}

// A missing key and a value that is no string both come back as empty text, so the caller's format
// check refuses either one with the same reason.
std::string textOf(const json& doc, const char* key) {
  const auto it = doc.find(key);
  return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A table of text parameters, dumped canonically ("{}" when absent).
rt::Result<std::string> parameters(const json& doc, const char* key) {
  const auto it = doc.find(key);
  // An absent table becomes an empty object rather than empty text, so the stored field can still
  // be parsed as JSON later.
  if (it == doc.end()) return std::string("{}");
  if (!it->is_object()) return rt::makeError(std::string(key) + " must be an object of texts");
  if (it->size() > AttributionEndpoint::kMaxParameters) return rt::makeError(std::string(key) + " has too many entries");
  for (const auto& [name, value] : it->items()) {
    if (name.empty() || name.size() > AttributionEndpoint::kMaxParameterName)
      return rt::makeError(std::string(key) + ": parameter names must be 1 to 64 bytes");
    if (!value.is_string()) return rt::makeError(std::string(key) + ": parameter values must be texts");
    // The type check above must come first, because get_ref throws when the value is not a string.
    // The length counts bytes, not characters.
    if (value.get_ref<const std::string&>().size() > AttributionEndpoint::kMaxParameterValue)
      return rt::makeError(std::string(key) + ": a parameter value is too long");
  }
  // json keeps object keys sorted, so {"b":"1","a":"2"} is stored as {"a":"2","b":"1"} and the
  // order the sender chose does not matter.
  return it->dump();
}

}  // namespace

rt::Result<AttributionRecord> parseAttributionReport(std::string_view body) {
  if (body.size() > AttributionEndpoint::kMaxBody) return rt::makeError("report too large");
  if (!rt::text::isUtf8(body)) return rt::makeError("report is not UTF-8");
  // With the last argument false a syntax error gives a discarded value instead of an exception,
  // which the next line turns into a refusal.
  const json doc = json::parse(body.begin(), body.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return rt::makeError("report is not a JSON object");
  static const std::set<std::string> known = {"activity",          "appToken",          "environment", "eventToken",
                                              "callbackParameters", "partnerParameters", "revenue",     "currency"};
  // A misspelt optional key is refused here instead of being silently dropped. Dumping the key
  // quotes and escapes it, so a line break inside it cannot split the one-line reason.
  for (const auto& [key, value] : doc.items())
    if (!known.count(key)) return rt::makeError("unknown key " + json(key).dump());

  AttributionRecord r;
  r.activity = textOf(doc, "activity");
  if (r.activity != "install" && r.activity != "event") return rt::makeError("activity must be install or event");
  r.appToken = textOf(doc, "appToken");
  if (!isLowercaseToken(r.appToken, 12)) return rt::makeError("appToken must be 12 lowercase letters or digits");
  r.environment = textOf(doc, "environment");
  if (r.environment != "production" && r.environment != "sandbox")
    return rt::makeError("environment must be production or sandbox");
  r.eventToken = textOf(doc, "eventToken");
  // For an event the token must have the right form; for an install the mere presence of the key
  // is refused, even with an empty or null value.
  if (r.activity == "event" ? !isLowercaseToken(r.eventToken, 6) : doc.contains("eventToken"))
    return rt::makeError("an event needs an eventToken of 6 lowercase letters or digits, an install none");

  auto callback = parameters(doc, "callbackParameters");
  if (!callback) return callback.error();
  auto partner = parameters(doc, "partnerParameters");
  if (!partner) return partner.error();
  r.callbackParameters = std::move(*callback);
  r.partnerParameters = std::move(*partner);

  const bool hasRevenue = doc.contains("revenue"), hasCurrency = doc.contains("currency");
  if (hasRevenue != hasCurrency) return rt::makeError("revenue and currency come together");
  if (hasRevenue) {
    // doc is const, and operator[] on a const object must not be asked for a missing key;
    // hasRevenue guarantees that it is there.
    const json& revenue = doc["revenue"];
    // is_number() must stay first, since get<double>() throws on a text or null. Zero passes,
    // -0.01 does not.
    if (!revenue.is_number() || !std::isfinite(revenue.get<double>()) || revenue.get<double>() < 0 ||
        revenue.get<double>() > kMaxRevenue)
      return rt::makeError("revenue must be a number from 0 to 1e9");
    r.currency = textOf(doc, "currency");
    if (!isCurrency(r.currency)) return rt::makeError("currency must be three capital letters");
    r.revenue = revenue.get<double>();
  }
  return r;
}

// ordered_json prints the keys in the order written here. The two parameter texts are parsed again
// so that they appear as nested objects and not as quoted strings, and a report without revenue
// shows null.
std::string attributionJsonLine(const AttributionRecord& r) {
  nlohmann::ordered_json line{{"id", r.id},
                              {"activity", r.activity},
                              {"appToken", r.appToken},
                              {"environment", r.environment},
                              {"eventToken", r.eventToken},
                              {"callbackParameters", json::parse(r.callbackParameters, nullptr, false)},
                              {"partnerParameters", json::parse(r.partnerParameters, nullptr, false)},
                              {"revenue", r.revenue ? json(*r.revenue) : json(nullptr)},
                              {"currency", r.currency},
                              {"receivedAt", r.receivedAt}};
  return line.dump();
}

http::Response AttributionEndpoint::refuse(const http::Request& request, int status, std::string_view reason) {
  log_(std::to_string(status) + " " + request.method + " " + request.path + ": " + std::string(reason));
  return http::Response::text(status, std::string(reason) + "\n");
}

http::Response AttributionEndpoint::handle(const http::Request& request) {
  if (request.method != "POST") return refuse(request, 405, "use POST");
  // A prefix match, so "application/json; charset=utf-8" is accepted too.
  if (request.header("Content-Type").rfind("application/json", 0) != 0) return refuse(request, 415, "JSON expected");
  // The parser has the same limit, but its errors are answered with 400; checking here first gives
  // an oversized body its own status, 413.
  if (request.body.size() > kMaxBody) return refuse(request, 413, "report too large");
  auto report = parseAttributionReport(request.body);
  if (!report) return refuse(request, 400, report.error().describe());
  const std::string& expected = settings_.attributionAppToken;
  // sodium_memcmp reads the same number of bytes from both sides, so the sizes must be compared
  // first. Its running time does not depend on where the bytes differ.
  if (report->appToken.size() != expected.size() ||
      sodium_memcmp(report->appToken.data(), expected.data(), expected.size()) != 0)
    return refuse(request, 403, "unknown app token");
  // The service's own clock sets the time; a report cannot supply one, as "receivedAt" is not
  // among the known keys.
  report->receivedAt = clock_();
  if (auto s = state_.recordAttribution(*report); !s) {
    log_("attribution report not stored: " + s.error().describe());
    return http::Response::text(500, "not stored\n");
  }
  return http::Response::text(200, "OK\n");
}

}  // namespace svc::web
