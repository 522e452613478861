#pragma once
// The service's own sites: the HTTPS origins of the web host, the gateway's host and every
// full address of the URL set. Page signals are acted on, and credentials sent, only for
// addresses on one of them; a page elsewhere can name a signal but starts nothing.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"

namespace app::web {

// The address for a URL key, or nullopt (URLManager::getURL in the app).
using URLLookup = std::function<std::optional<std::string>(std::string_view key)>;

// "https://host[:port]" of an HTTPS address in lower case, the default port 443 dropped;
// nullopt for any other scheme, an address with user info ("https://a@b/") or no host.
std::optional<std::string> httpsOrigin(std::string_view address);

class ServiceHosts {
 public:
  // `settings` must outlive this object; the URL set is read at each question, since it
  // may load after the host is made.
  ServiceHosts(const DeploymentSettings& settings, URLLookup urls) : settings_(settings), urls_(std::move(urls)) {}

  // The address is HTTPS on one of the service's origins.
  bool owns(std::string_view address) const;

 private:
  const DeploymentSettings& settings_;
  URLLookup urls_;
};

}  // namespace app::web
