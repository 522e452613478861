/*
 * Builds the deployment settings in layers: built-in defaults, then paths from the environment,
 * then the keys of a JSON text or file. The file loader only gathers bytes and hands them to the
 * parser, which overlays the keys on a copy of the base and checks the merged result. A failure at
 * any step yields an error and no partly filled settings. Two small address helpers derive the
 * origin and the full addresses that other code requests.
 */
#include "app/platform/deployment_settings.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "runtime/text/json.h"

namespace app {
namespace {

using rt::text::Json;

// 1,048,576 bytes. The loader checks after each chunk, so it holds at most one chunk more than
// this before giving up.
constexpr std::size_t kMaxSettingsBytes = 1024 * 1024;

// An unset variable and an empty one both give an empty text. The null test is needed because a
// std::string must not be built from a null pointer.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool isLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// 16 lowercase letters, digits or underscores.
bool isStampBonusKey(std::string_view text) {
  if (text.size() != 16) return false;
  for (char c : text)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// 8-4-4-4-12 lowercase hexadecimal digits.
bool isUuidText(std::string_view text) {
  // 32 digits and 4 dashes.
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each dash follows its group: 8, then 8+1+4 = 13, 18 and 23.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isLowerHex(text[i])) return false;
  }
  return true;
}

rt::Error badKey(std::string_view key, std::string_view expected) {
  // Names the key, never its value: tokens are settings too.
  return rt::makeError("settings key '" + std::string(key) + "' must be " + std::string(expected));
}

// Typed access to the keys of one JSON object. A missing key succeeds and leaves the target as it
// was, which is how base values survive; a wrong type fails and leaves it unchanged too. Only a
// reference is held, so the document must outlive the reader.
class Reader {
 public:
  explicit Reader(const Json& document) : document_(document) {}

  rt::Status text(std::string_view key, std::string& out) const {
    const Json* value = find(key);
    if (value == nullptr) return {};
    if (!value->is_string()) return badKey(key, "a text");
    out = value->get<std::string>();
    return {};
  }

  rt::Status flag(std::string_view key, bool& out) const {
    const Json* value = find(key);
    if (value == nullptr) return {};
    // The numbers 0 and 1 and the text "true" are refused.
    if (!value->is_boolean()) return badKey(key, "true or false");
    out = value->get<bool>();
    return {};
  }

  // A whole number from `min` to `max`.
  rt::Status whole(std::string_view key, int min, int max, int& out) const {
    const Json* value = find(key);
    if (value == nullptr) return {};
    // The type is tested before the value is read, and the range in 64 bits before narrowing.
    // 4294967297 cast to int first would typically become 1 and pass as a port; here it exceeds
    // 65535 and is refused.
    if (!value->is_number_integer() || value->get<std::int64_t>() < min || value->get<std::int64_t>() > max)
      return badKey(key, "a whole number from " + std::to_string(min) + " to " + std::to_string(max));
    out = static_cast<int>(value->get<std::int64_t>());
    return {};
  }

  rt::Status port(std::string_view key, int& out) const { return whole(key, 1, 65535, out); }

 private:
  const Json* find(std::string_view key) const {
    auto it = document_.find(key);
    return it == document_.end() ? nullptr : &*it;
  }

  const Json& document_;
};

}  // namespace

std::string originOf(std::string_view url) {
  const auto scheme = url.find("://");
  const auto authorityStart = scheme == std::string_view::npos ? 0 : scheme + 3;
  const auto pathStart = url.find_first_of("/?#", authorityStart);
  return std::string(url.substr(0, pathStart));
}

std::string addressOn(std::string_view host, std::string_view path) {
  while (!host.empty() && host.back() == '/') host.remove_suffix(1);
  // No slash is added, so the path must bring its own.
  return std::string(host) + std::string(path);
}

std::string DeploymentSettings::gatewayHost() const { return originOf(gatewayUrl); }

DeploymentSettings defaultDeploymentSettings() {
  DeploymentSettings settings;
  // Without this variable both paths stay empty, and an empty trustFile selects the system's trust
  // store.
  if (const std::string certs = environment("LUMO_CERTS"); !certs.empty()) {
    settings.trustFile = certs + "/ca.pem";
    settings.storeSigningKeyFile = certs + "/store.key";
  }
  if (const std::string data = environment("XDG_DATA_HOME"); !data.empty())
    settings.dataDir = data + "/lumo-chat";
  else if (const std::string home = environment("HOME"); !home.empty())
    settings.dataDir = home + "/.local/share/lumo-chat";
  return settings;
}

rt::Result<DeploymentSettings> parseDeploymentSettings(std::string_view json, const DeploymentSettings& base) {
  auto parsed = rt::text::parseJson(json);
  if (!parsed) return rt::makeError("settings are not JSON: " + parsed.error().message, parsed.error().offset);
  const Json& document = *parsed;
  if (!document.is_object()) return rt::makeError("settings must be a JSON object");

  // Works on a copy, so the caller's base is untouched when a key fails.
  DeploymentSettings s = base;
  const Reader read(document);
  // The braces run every read, left to right, before the loop looks at the first status. With
  // several bad keys, the error names the one listed first here, not the first in the document.
  for (auto status : {read.text("webHost", s.webHost), read.text("gatewayUrl", s.gatewayUrl),
                      read.text("trustFile", s.trustFile), read.flag("allowPlainRtmp", s.allowPlainRtmp),
                      read.port("rtmpsPort", s.rtmpsPort), read.port("rtmpPort", s.rtmpPort),
                      read.text("logHost", s.logHost), read.text("logCustomerToken", s.logCustomerToken),
                      read.text("pushAppId", s.pushAppId), read.text("pushHost", s.pushHost), read.text("stampBonusKey", s.stampBonusKey),
                      read.text("diamondHost", s.diamondHost),
                      read.whole("diamondPeriodSeconds", kMinDiamondPeriodSeconds, kMaxDiamondPeriodSeconds,
                                 s.diamondPeriodSeconds),
                      read.text("attributionToken", s.attributionToken),
                      read.text("attributionEventMemberRegistration", s.attributionEventMemberRegistration),
                      read.text("attributionEventCompletePayment", s.attributionEventCompletePayment),
                      read.text("marketUrl", s.marketUrl),
                      read.text("storePublicKey", s.storePublicKey),
                      read.text("storeSigningKeyFile", s.storeSigningKeyFile), read.text("dataDir", s.dataDir)})
    if (!status) return status.error();
  // These two checks see the merged settings, so a bad value from the base fails as well, even if
  // the JSON does not mention the key. The log token may be empty; the bonus key may not.
  if (!s.logCustomerToken.empty() && !isUuidText(s.logCustomerToken))
    return badKey("logCustomerToken", "empty or a UUID (8-4-4-4-12 lowercase hexadecimal digits)");
  if (!isStampBonusKey(s.stampBonusKey))
    return badKey("stampBonusKey", "16 lowercase letters, digits or underscores");
  return s;
}

rt::Result<DeploymentSettings> loadDeploymentSettings(const std::filesystem::path& file,
                                                      const DeploymentSettings& base) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return rt::makeError("cannot read settings file " + file.string());
  std::string text;
  char chunk[16 * 1024];
  // The last, short read reports failure but still delivers bytes, hence the gcount() test. A file
  // of 20,000 bytes comes as 16,384, then 3,616 with the stream failed, then 0, which ends the
  // loop.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    text.append(chunk, static_cast<std::size_t>(in.gcount()));
    if (text.size() > kMaxSettingsBytes) return rt::makeError("settings file too large: " + file.string());
  }
  // Reaching the end sets only the eof and fail bits; bad means a real read error, and the text
  // gathered so far may be cut short.
  if (in.bad()) return rt::makeError("cannot read settings file " + file.string());
  auto settings = parseDeploymentSettings(text, base);
  // Puts the file name in front and keeps the parser's offset.
  if (!settings) return rt::makeError(file.string() + ": " + settings.error().message, settings.error().offset);
  return settings;
}

}  // namespace app
