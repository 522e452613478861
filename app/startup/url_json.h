#pragma once
// One section of the URL-set document: exactly the fourteen "_"-prefixed address fields,
// each a text or absent. Other members of the section are not taken.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/utils/json_config.h"

namespace app {

class URLJson : public JsonConfig {
 public:
  static constexpr std::array<std::string_view, 14> FIELDS = {
      "_call_topPage",
      "_call_LoginAuthPer",
      "_call_LoginAuthMem",
      "_notify_chatLoginPer",
      "_notify_chatLoginMem",
      "_notify_chatLoginNiraPerPart1",
      "_notify_chatLoginNiraPerPart2",
      "_notify_buyPoint",
      "_notify_uploadImg",
      "_notify_loginPer",
      "_notify_loginMem",
      "_notify_registerMem",
      "_notify_logoutPer",
      "_notify_logoutMem",
  };

  URLJson(std::string jsonUrl, std::string configKey)
      : JsonConfig(std::move(jsonUrl), std::move(configKey), std::vector<std::string>(FIELDS.begin(), FIELDS.end())) {}

  // The field for a URL key: "call_topPage" reads "_call_topPage".
  std::optional<std::string> field(std::string_view urlKey) const { return text("_" + std::string(urlKey)); }
};

}  // namespace app
