#pragma once
// The desktop build's constants. Its platform name is its own, but where the service's
// documents and pages differ by platform it takes the Android build's branches (the
// update document's unsuffixed numbers, the pages' "?webview=android", the push launch),
// as the service knows no desktop app; version 21, the store products of the Android
// build, and the market page from the settings.

#include <array>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "app/platform/platform_constants.h"

namespace app {

struct WMainDesktop {
  static constexpr std::string_view APP_PLATFORM = "Desktop";
  static constexpr std::string_view BRANCH_PLATFORM = "Android";
  static constexpr double APP_VERSION = 21;
  static constexpr std::array<std::string_view, 4> PURCHASE_ITEMS_IN_CHAT = {
      "zoravel_point_356pts", "zoravel_point_712pts", "zoravel_point_2136pts", "zoravel_point_3561pts"};

  static PlatformConstants constants(const DeploymentSettings& settings);
};

}  // namespace app
