/*
 * Joins host, path prefix and decimal code without a query; code 42 ends the address in "p3-42".
 */
#include "app/performer/profile_picture.h"

#include "app/performer/site_address.h"

namespace app::performer {

std::string profilePictureUrl(const DeploymentSettings& settings, std::int64_t performerCode) {
  return siteUrl(settings.webHost, std::string(PROFILE_PICTURE_PATH) + std::to_string(performerCode));
}

}  // namespace app::performer
