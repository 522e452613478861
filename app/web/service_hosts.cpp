/*
 * Decides whether an address belongs to the service by reducing both sides to an origin and
 * comparing the strings for equality. The deployment settings are tried before the URL set, and an
 * address that yields no origin matches nothing.
 */
#include "app/web/service_hosts.h"

#include <algorithm>
#include <cctype>

#include "app/startup/url_manager.h"

namespace app::web {

std::optional<std::string> httpsOrigin(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  if (address.size() <= kScheme.size()) return std::nullopt;
  std::string lowered(address);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lowered.compare(0, kScheme.size(), kScheme) != 0) return std::nullopt;
  const auto end = lowered.find_first_of("/?#\\", kScheme.size());
  std::string authority = lowered.substr(kScheme.size(), end == std::string::npos ? std::string::npos : end - kScheme.size());
  if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
  if (authority.size() > 4 && authority.compare(authority.size() - 4, 4, ":443") == 0) authority.resize(authority.size() - 4);
  if (authority.empty() || authority.front() == ':') return std::nullopt;
  return std::string(kScheme) + authority;
}

bool ServiceHosts::owns(std::string_view address) const {
  const auto origin = httpsOrigin(address);
  if (!origin) return false;
  auto same = [&](std::string_view candidate) {
    const auto other = httpsOrigin(candidate);
    return other && *other == *origin;
  };
  if (same(settings_.webHost) || same(settings_.gatewayHost())) return true;
  // Without a lookup only the two hosts from the settings count.
  if (!urls_) return false;
  for (const auto key : URLManager::URL_KEYS)
    if (const auto url = urls_(key); url && same(*url)) return true;
  return false;
}

}  // namespace app::web
