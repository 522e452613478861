/*
 * Turns the seed JSON into performers, members and illegal words, checking identity fields
 * strictly and filling optional ones with defaults. parseSeed() is the entry point; it wraps
 * parseSeedDocument() so that type errors thrown by the JSON library come back as ordinary errors.
 * One bad account fails the whole seed, and the error names its array position.
 */
#include "service/state/seed.h"

#include <algorithm>
#include <cctype>

#include "runtime/text/json.h"
#include "runtime/text/utf8.h"

namespace svc {

namespace {

using nlohmann::json;

// With where as "members[2]" and field as "id", the message starts with members[2] and names "id".
rt::Error fieldError(const std::string& where, const char* field) {
  return rt::makeError(where + ": missing or wrong type of \"" + field + "\"");
}

// Allows 1 to 64 characters. The cast matters because isalnum() is undefined for negative char
// values, which bytes above 127 can be.
bool isLoginId(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
  return true;
}

}  // namespace

namespace {

// Reads the document; a value of the wrong type throws from the JSON library.
rt::Result<SeedData> parseSeedDocument(std::string_view text) {
  auto parsed = rt::text::parseJson(text);
  if (!parsed) return rt::makeError("seed is not JSON: " + parsed.error().message, parsed.error().offset);
  const json& doc = *parsed;
  if (!doc.is_object()) return rt::makeError("seed is not a JSON object");
  SeedData seed;
  // A missing key gives an empty array, but a present one comes back with whatever type it has,
  // hence the check below.
  const auto performers = doc.value("performers", json::array());
  const auto members = doc.value("members", json::array());
  if (!performers.is_array() || !members.is_array()) return rt::makeError("seed: performers and members are arrays");
  for (std::size_t i = 0; i < performers.size(); ++i) {
    const auto& p = performers[i];
    const std::string where = "performers[" + std::to_string(i) + "]";
    PerformerSeed s;
    if (!p.is_object()) return rt::makeError(where + " is not an object");
    // The checks on required fields come before the reads further down, so a fault is reported
    // with its account and field instead of as a general library error.
    if (!p.contains("code") || !p["code"].is_number_integer()) return fieldError(where, "code");
    if (!p.contains("id") || !p["id"].is_string() || !isLoginId(p["id"])) return fieldError(where, "id");
    if (!p.contains("password") || !p["password"].is_string()) return fieldError(where, "password");
    if (!p.contains("handle") || !p["handle"].is_string() || !rt::text::isUtf8(p["handle"].get<std::string>()))
      return fieldError(where, "handle");
    s.performer.code = p["code"];
    s.performer.loginId = p["id"];
    s.password = p["password"];
    s.performer.handle = p["handle"];
    // Clamping comes before the cast so that the result is a named state: 7 becomes 3 (Shot) and
    // -1 becomes 0 (Offline).
    s.performer.status = static_cast<PerformerStatus>(std::clamp(p.value("status", 0), 0, 3));
    s.performer.character = p.value("character", std::string());
    s.performer.points = p.value("points", 0);
    // Out-of-range numbers are pulled in, not rejected: 12 stamps become 10.
    s.performer.stamps = std::clamp(p.value("stamps", 0), 0, 10);
    // An interval of 0 becomes 1 minute, and 5000 becomes 1440, a full day.
    s.performer.stampIntervalMinutes = std::clamp(p.value("stampIntervalMinutes", 20), 1, kLongestStampIntervalMinutes);
    if (p.contains("options")) {
      if (!p["options"].is_object()) return fieldError(where, "options");
      for (const auto& [key, value] : p["options"].items()) {
        // At most four digits are allowed, so stoi() below sees 9999 at the highest and cannot
        // throw or overflow. Leading zeros are dropped there: "007" gives 7.
        if (!value.is_string() || key.empty() || key.size() > 4 ||
            key.find_first_not_of("0123456789") != std::string::npos)
          return fieldError(where, "options");
        s.options.emplace_back(std::stoi(key), value.get<std::string>());
      }
    }
    seed.performers.push_back(std::move(s));
  }
  // Members follow the same pattern as performers: required fields are checked first, then
  // optional ones are read.
  for (std::size_t i = 0; i < members.size(); ++i) {
    const auto& m = members[i];
    const std::string where = "members[" + std::to_string(i) + "]";
    MemberSeed s;
    if (!m.is_object()) return rt::makeError(where + " is not an object");
    if (!m.contains("code") || !m["code"].is_number_integer()) return fieldError(where, "code");
    if (!m.contains("id") || !m["id"].is_string() || !isLoginId(m["id"])) return fieldError(where, "id");
    if (!m.contains("password") || !m["password"].is_string()) return fieldError(where, "password");
    if (!m.contains("handle") || !m["handle"].is_string() || !rt::text::isUtf8(m["handle"].get<std::string>()))
      return fieldError(where, "handle");
    s.member.code = m["code"];
    s.member.loginId = m["id"];
    s.password = m["password"];
    s.member.handle = m["handle"];
    s.member.points = m.value("points", 0);
    s.member.freeMinutes = m.value("freeMinutes", 0);
    // Without these two flags, a member is not banned and may use one click.
    s.member.banned = m.value("banned", false);
    s.member.oneClickAllowed = m.value("oneClick", true);
    seed.members.push_back(std::move(s));
  }
  for (const auto& w : doc.value("illegalWords", json::array()))
    if (w.is_string()) seed.illegalWords.push_back(w);
  return seed;
}

}  // namespace

// value() throws when an optional field has the wrong type, such as text for "points"; the catch
// turns that into an error result.
rt::Result<SeedData> parseSeed(std::string_view text) {
  try {
    return parseSeedDocument(text);
  } catch (const json::exception& e) {
    return rt::makeError(std::string("seed: a field has the wrong type: ") + e.what());
  }
}

}  // namespace svc
