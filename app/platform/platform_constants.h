#pragma once
// The constants a platform's application object supplies: the build's version record, the
// platform whose branches the build takes where the service's documents and pages differ
// by platform (the update document's numbers), the page the update button opens, and the
// store products offered in the chat.

#include <string>
#include <vector>

#include "app/platform/version_definition.h"

namespace app {

struct PlatformConstants {
  VersionDefinition version;  // getVersionDefinition()
  std::string branchOs;       // "Android" or "iOS": how the update document is read
  std::string marketUrl;      // getMarketURL(); empty opens nothing
  std::vector<std::string> purchaseItemsInChat;

  // The platform-neutral application object: "test" 10, no market address, no products.
  static PlatformConstants neutral() { return {{"test", 10}, "test", {}, {}}; }
};

}  // namespace app
