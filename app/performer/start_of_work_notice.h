#pragma once
// The start-of-work notice (startConfigChange): tells the site that the performer went on
// air, with or without the waiting box. A GET on the gateway's host; the answer's body is
// not used, only that it came.

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "runtime/net/http/http_client.h"

namespace app::performer {

inline constexpr std::string_view START_CONFIG_CHANGE_PATH = "/pelm/fss/16605/asChatStartChanges";
inline constexpr std::int64_t START_CONFIG_CHANGE_D_BOUND = 1000;

// Query keys in order: id, pass, useDvr=1, waiting (1 or 0), d (in [0, 1000)).
rt::http::Request startConfigChangeRequest(const DeploymentSettings& settings, std::string_view id,
                                           std::string_view password, bool waiting, std::int64_t d);

// Sends the notice with a fresh d. `completed` runs only when the site answered with a
// success status; a failure is not reported (the performer then stays hidden). The caller
// cancels the returned request when it goes away first.
rt::http::RequestId startConfigChange(rt::http::Client& client, const DeploymentSettings& settings,
                                      std::string_view id, std::string_view password, bool waiting,
                                      std::function<void()> completed);

}  // namespace app::performer
