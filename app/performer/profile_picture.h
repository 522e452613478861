#pragma once
// The address of a performer's profile picture on the web host.

#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"

namespace app::performer {

inline constexpr std::string_view PROFILE_PICTURE_PATH = "/performer/images/p3-";

// <webHost>/performer/images/p3-<performer code>
std::string profilePictureUrl(const DeploymentSettings& settings, std::int64_t performerCode);

}  // namespace app::performer
