// Addresses a page of the web view is about to open, as the navigation host reads them:
// the query, the log form, the signal rules and whose site the address is on. Values the
// app writes into its own query must read back unchanged.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "app/platform/deployment_settings.h"
#include "app/web/page_address.h"
#include "app/web/page_signals.h"
#include "app/web/service_hosts.h"
#include "runtime/core/debug_output.h"
#include "runtime/text/utf8.h"

namespace {

// The stand-in's URL set, by key.
std::optional<std::string> url(std::string_view key) {
  static const std::map<std::string, std::string, std::less<>> urls = {
      {"call_topPage", "https://127.0.0.1:8443/"},
      {"call_LoginAuthMem", "https://127.0.0.1:8443/account/auto_login.html"},
      {"notify_chatLoginMem", "/notify/chat_login_member"},
      {"notify_chatLoginPer", "/notify/chat_login_performer"},
      {"notify_chatLoginNiraPerPart1", "/performer/chat_login"},
      {"notify_chatLoginNiraPerPart2", "mode=start"},
      {"notify_buyPoint", "/notify/buy_point"},
      {"notify_uploadImg", "/notify/upload_image"},
      {"notify_loginMem", "/account/login.do"},
      {"notify_loginPer", "/performer/login.do"},
      {"notify_registerMem", "registered=1"},
      {"notify_logoutMem", "/account/logout.html"},
      {"notify_logoutPer", "/performer/logout.html"},
  };
  const auto it = urls.find(key);
  if (it == urls.end()) return std::nullopt;
  return it->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    rt::setDebugSink([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  static const app::DeploymentSettings settings;
  static const app::web::ServiceHosts hosts(settings, url);
  const std::string_view address(reinterpret_cast<const char*>(data), size);

  const auto pairs = app::web::parseQuery(address);
  (void)app::web::queryValue(pairs, "code");
  (void)app::web::loggableAddress(address);
  (void)app::web::matchPageSignal(address, url, "nira");
  (void)app::web::matchPageSignal(address, url, "tavi");
  (void)app::web::httpsOrigin(address);
  (void)hosts.owns(address);

  // Texts the app puts into its own query (a login id, a password) come back as they were.
  if (rt::text::isUtf8(address)) {
    const std::string own = app::web::generateUrl("https://127.0.0.1:8443/account/auto_login.html",
                                                  {{"id", std::string(address)}, {"pass", std::string(address)}});
    const auto back = app::web::parseQuery(own);
    if (app::web::queryValue(back, "webview") != "android" || app::web::queryValue(back, "id") != address ||
        app::web::queryValue(back, "pass") != address)
      std::abort();
  }
  return 0;
}
