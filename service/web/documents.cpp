/*
 * Builds the app's start-up documents as text from the settings, the site paths and the catalogue
 * tables. Each function is independent and keeps no state, so a document reflects the values at
 * the time of the call. Addresses that must be absolute are made by putting base directly in front
 * of a path that starts with a slash, so base must not end with one.
 */
#include "service/web/documents.h"

#include <nlohmann/json.hpp>

#include "runtime/text/form_coding.h"
#include "service/web/catalogue.h"
#include "service/web/templates.h"

namespace svc::web {

std::string updateDocument(const Settings& settings, const std::string& base) {
  // Only the value is escaped; the element name goes in as written and must already be a valid XML
  // name.
  auto element = [](const char* name, const std::string& value) {
    return std::string("  <") + name + ">" + escapeHtml(value) + "</" + name + ">\n";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n" +
         element("versionNumber", std::to_string(settings.appVersion)) +
         element("versionNumberiOS", std::to_string(settings.appVersionIos)) +
         element("versionURLSet", std::to_string(settings.urlSetVersion)) +
         element("versionURLSetiOS", std::to_string(settings.urlSetVersionIos)) +
         element("urlSet", base + "/apk/QuonURLSet.json") + element("performerURLType", settings.performerUrlType) +
         "</update>\n";
}

std::string urlSetDocument(const std::string& base) {
  using P = SitePaths;
  auto section = [&](const char* performerChatLogin) {
    return nlohmann::ordered_json{
        {"_call_topPage", base + P::topPage},
        {"_call_LoginAuthPer", base + P::performerAutoLogin},
        {"_call_LoginAuthMem", base + P::memberAutoLogin},
        {"_notify_chatLoginPer", performerChatLogin},
        {"_notify_chatLoginMem", P::memberChatLogin},
        {"_notify_chatLoginNiraPerPart1", P::performerChatLogin},
        {"_notify_chatLoginNiraPerPart2", P::performerChatLoginMode},
        {"_notify_buyPoint", P::buyPoint},
        {"_notify_uploadImg", P::uploadImage},
        {"_notify_loginPer", P::performerLogin},
        {"_notify_loginMem", P::memberLogin},
        {"_notify_registerMem", P::registeredMark},
        {"_notify_logoutPer", P::performerLogout},
        {"_notify_logoutMem", P::memberLogout},
    };
  };
  // The "nira" site signals a performer's chat login by the two parts; the older "tavi"
  // site by the one address. The performer page's link carries both forms.
  nlohmann::ordered_json doc{{"nira", section(P::performerChatLoginOld)}, {"tavi", section(P::performerChatLogin)}};
  return doc.dump(2) + "\n";
}

std::string productListDocument() {
  // Starting from an explicit array keeps the output a list, "[]", even if the product table were
  // empty; a default value would print as null.
  nlohmann::ordered_json items = nlohmann::ordered_json::array();
  for (const auto& p : storeProducts()) items.push_back({{"itemId", p.itemId}, {"Point", p.points}, {"Money", p.yen}});
  return nlohmann::ordered_json{{"android", items}}.dump(2) + "\n";
}

std::string stampCatalogue(const std::string& base) {
  std::string categories;
  for (const auto& c : stampCategories()) {
    if (!categories.empty()) categories += ",";
    // Gives "01:きもち-9,02:あいさつ-6" and so on. The characters ":", "-" and "," separate the parts, so
    // a label must not contain them.
    categories += c.code + ":" + c.label + "-" + std::to_string(c.count);
  }
  return rt::text::encodeForm({{"domain", base + SitePaths::stampPictures}, {"category", categories}});
}

}  // namespace svc::web
