#pragma once
// Paths of the service's documents and endpoints that the app fetches, joined to the host
// named by the deployment settings.

#include <string_view>

namespace app {

struct ServicePaths {
  // On the web host.
  static constexpr std::string_view UPDATE_DOCUMENT = "/apk/updateQuon.xml";
  static constexpr std::string_view URL_SET_DOCUMENT = "/apk/QuonURLSet.json";
  // On the gateway's host; 16605 is the owner code.
  static constexpr std::string_view STAMP_DEFINITION = "/pelm/fss/16605/asStampInfo";
};

}  // namespace app
