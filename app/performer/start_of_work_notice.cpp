/*
 * Builds the start-of-work GET and sends it with a fresh cache-breaking number. The caller learns
 * of the outcome only through the callback; both kinds of failure end in the debug log.
 */
#include "app/performer/start_of_work_notice.h"

#include <string>

#include "app/performer/site_address.h"
#include "runtime/core/debug_output.h"

namespace app::performer {

// Takes d as an argument instead of drawing it, so the same arguments give the same request.
rt::http::Request startConfigChangeRequest(const DeploymentSettings& settings, std::string_view id,
                                           std::string_view password, bool waiting, std::int64_t d) {
  return rt::http::get(siteUrl(settings.gatewayHost(), START_CONFIG_CHANGE_PATH,
                               {{"id", std::string(id)},
                                {"pass", std::string(password)},
                                {"useDvr", "1"},
                                {"waiting", waiting ? "1" : "0"},
                                {"d", std::to_string(d)}}));
}

rt::http::RequestId startConfigChange(rt::http::Client& client, const DeploymentSettings& settings,
                                      std::string_view id, std::string_view password, bool waiting,
                                      std::function<void()> completed) {
  auto request =
      startConfigChangeRequest(settings, id, password, waiting, cacheBreaker(START_CONFIG_CHANGE_D_BOUND));
  // The handler owns the callback and refers to none of the arguments, which may be gone when the
  // answer comes.
  return client.send(std::move(request), [completed = std::move(completed)](rt::Result<rt::http::Response> result) {
    if (!result) {
      rt::debugOut("start of work notice failed: " + result.error().describe());
      return;
    }
    // An answer with an error status still arrives as a result, so it needs its own test.
    if (!result->isSuccess()) {
      rt::debugOut("start of work notice refused with status " + std::to_string(result->status));
      return;
    }
    // Calling an empty std::function would throw.
    if (completed) completed();
  });
}

}  // namespace app::performer
