/*
 * Builds a Settings value in layers: path defaults first, then the keys present in the JSON text,
 * then range and format checks on the result. Unknown keys and wrong types are errors, so a
 * misspelt key does not silently leave a default in force. The checks run after the merge and thus
 * cover defaults as well as given values, and the first failure ends parsing without a partial
 * result.
 */
#include "service/settings.h"

#include <set>

#include "runtime/text/json.h"

namespace svc {

namespace {

using nlohmann::json;

// Dashes at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12. Uppercase
// hex digits are refused.
bool isUuid(const std::string& s) {
  if (s.size() != 36) return false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? s[i] != '-' : !((s[i] >= '0' && s[i] <= '9') || (s[i] >= 'a' && s[i] <= 'f'))) return false;
  }
  return true;
}

// The default "lumo_stamp_bonus" is exactly 16 characters; a replacement must keep that length.
bool isBonusKey(const std::string& s) {
  if (s.size() != 16) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Zero passes, as the push server's listen() takes it to mean a free port.
bool validPort(int port) { return port >= 0 && port <= 65535; }

}  // namespace

// The length is counted in bytes and must match exactly: "lumodemoapp1" passes with 12 and fails
// with 11 or 13.
bool isLowercaseToken(std::string_view text, std::size_t length) {
  if (text.size() != length) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

DefaultPaths sourceTreePaths(const std::string& certsDir, const std::string& sourceDir) {
  // Filled by position, so the order must follow the fields of DefaultPaths. All four are strings,
  // and a swap would still compile.
  return {certsDir, sourceDir + "/.local/service", sourceDir + "/service/site", sourceDir + "/service/demo_seed.json"};
}

Settings defaultSettings(const DefaultPaths& paths) {
  Settings s;
  s.certFile = paths.certsDir + "/server.pem";
  s.keyFile = paths.certsDir + "/server.key";
  s.dataDir = paths.dataDir;
  s.siteDir = paths.siteDir;
  s.seedFile = paths.seedFile;
  return s;
}

rt::Result<Settings> parseSettings(std::string_view text, const DefaultPaths& paths) {
  Settings s = defaultSettings(paths);
  auto parsed = rt::text::parseJson(text);
  if (!parsed) return rt::makeError("settings are not JSON: " + parsed.error().message, parsed.error().offset);
  const json& doc = *parsed;
  if (!doc.is_object()) return rt::makeError("settings are not a JSON object");

  // Keep this list in step with the take() calls below: a key missing here is rejected before it
  // can be read, and one listed without a take() is accepted but has no effect.
  static const std::set<std::string> known = {
      "bindAddress", "httpsPort", "rtmpsPort", "pushPort", "allowPlainRtmp", "rtmpPort", "certFile", "keyFile", "dataDir",
      "siteDir", "seedFile", "lowPasswordCost", "appVersion", "appVersionIos", "urlSetVersion", "urlSetVersionIos",
      "performerUrlType", "logCustomerToken", "stampBonusKey", "attributionAppToken", "storePublicKey", "adminToken", "diamondMinGapSeconds", "chargeIntervalSeconds",
      "maxRoomMembers", "maxConnections", "idleTimeoutSeconds", "idleUploadIntervalSeconds", "faults"};
  for (const auto& [key, value] : doc.items())
    if (!known.count(key)) return rt::makeError("unknown settings key \"" + key + "\"");

  try {
    // The field's own type decides the conversion, and an absent key leaves the default untouched.
    // A mismatch, such as text for a port, throws and is turned into an error by the catch below.
    auto take = [&](const char* key, auto& field) {
      if (doc.contains(key)) field = doc.at(key).get<std::decay_t<decltype(field)>>();
    };
    take("bindAddress", s.bindAddress);
    take("httpsPort", s.httpsPort);
    take("rtmpsPort", s.rtmpsPort);
    take("pushPort", s.pushPort);
    take("allowPlainRtmp", s.allowPlainRtmp);
    take("rtmpPort", s.rtmpPort);
    take("certFile", s.certFile);
    take("keyFile", s.keyFile);
    take("dataDir", s.dataDir);
    take("siteDir", s.siteDir);
    take("seedFile", s.seedFile);
    take("lowPasswordCost", s.lowPasswordCost);
    take("appVersion", s.appVersion);
    take("appVersionIos", s.appVersionIos);
    take("urlSetVersion", s.urlSetVersion);
    take("urlSetVersionIos", s.urlSetVersionIos);
    take("performerUrlType", s.performerUrlType);
    take("logCustomerToken", s.logCustomerToken);
    take("stampBonusKey", s.stampBonusKey);
    take("attributionAppToken", s.attributionAppToken);
    take("storePublicKey", s.storePublicKey);
    take("adminToken", s.adminToken);
    take("diamondMinGapSeconds", s.diamondMinGapSeconds);
    take("chargeIntervalSeconds", s.chargeIntervalSeconds);
    take("maxRoomMembers", s.maxRoomMembers);
    take("maxConnections", s.maxConnections);
    take("idleTimeoutSeconds", s.idleTimeoutSeconds);
    take("idleUploadIntervalSeconds", s.idleUploadIntervalSeconds);
    std::vector<std::string> faults;
    take("faults", faults);
    for (const auto& words : faults) {
      // "update 500" splits into "update" and "500". Without a space, find() gives npos, so the
      // whole text is the first part and the second is empty.
      const auto space = words.find(' ');
      auto fault = parseFault(words.substr(0, space), space == std::string::npos ? "" : words.substr(space + 1));
      if (!fault) return rt::makeError("settings: faults: " + fault.error().message);
      // This stage is refused at startup even when parseFault() accepts the words.
      if (fault->stage == FaultStage::MidStay) return rt::makeError("settings: faults: midstay acts only at once");
      s.faults.push_back(std::move(*fault));
    }
  } catch (const json::exception& e) {
    return rt::makeError(std::string("settings: wrong value type: ") + e.what());
  }
  if (!validPort(s.httpsPort) || !validPort(s.rtmpsPort) || !validPort(s.pushPort) || !validPort(s.rtmpPort))
    return rt::makeError("settings: ports must lie in 0..65535");
  if (s.performerUrlType != "nira" && s.performerUrlType != "tavi")
    return rt::makeError("settings: performerUrlType must be \"nira\" or \"tavi\"");
  if (!isUuid(s.logCustomerToken)) return rt::makeError("settings: logCustomerToken must be a lowercase UUID");
  if (!isBonusKey(s.stampBonusKey))
    return rt::makeError("settings: stampBonusKey must be 16 lowercase letters, digits or underscores");
  if (!isLowercaseToken(s.attributionAppToken, 12))
    return rt::makeError("settings: attributionAppToken must be 12 lowercase letters or digits");
  // An empty token skips the length check because it asks for a fresh one at start.
  if (!s.adminToken.empty() && s.adminToken.size() < 16)
    return rt::makeError("settings: adminToken must be at least 16 characters");
  // Only diamondMinGapSeconds may be zero; the other limits need at least 1.
  if (s.maxConnections < 1 || s.idleTimeoutSeconds < 1 || s.idleUploadIntervalSeconds < 1 || s.diamondMinGapSeconds < 0 || s.chargeIntervalSeconds < 1 ||
      s.maxRoomMembers < 1)
    return rt::makeError("settings: limits must be positive");
  return s;
}

}  // namespace svc
