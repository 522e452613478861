/*
 * Copies the compile-time constants into owned strings and a vector; only the market address comes
 * from the settings.
 */
#include "app/w_main_desktop.h"

namespace app {

PlatformConstants WMainDesktop::constants(const DeploymentSettings& settings) {
  return {VersionDefinition(std::string(APP_PLATFORM), APP_VERSION), std::string(BRANCH_PLATFORM), settings.marketUrl,
          std::vector<std::string>(PURCHASE_ITEMS_IN_CHAT.begin(), PURCHASE_ITEMS_IN_CHAT.end())};
}

}  // namespace app
