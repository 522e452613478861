/*
 * Holds a launch until start-up is done, then turns it into a chat login or the first page.
 * onLaunch parses the arguments and either parks the result in pending_ or passes it to
 * receiveDeepLink, while launchReady sets the flag and empties the slot. Outcome callbacks that
 * are not set are skipped.
 */
#include "app/startup/launch_controller.h"

#include "app/utils/external_logger.h"
#include "runtime/text/json.h"

namespace app {
namespace {

// The parameter's text form: a login without its password, a notification as JSON.
std::string paramText(const ParsedLaunch& launch) {
  if (const auto* login = std::get_if<ChatLoginData>(&launch.param)) return login->toString();
  return rt::text::writeJson(std::get<rt::text::Json>(launch.param));
}

}  // namespace

void LaunchController::onLaunch(const std::vector<std::string>& arguments) {
  if (!firstSeen_) {
    firstSeen_ = true;
    if (outcomes_.firstLaunchArrived) outcomes_.firstLaunchArrived();
    pending_ = processInvokeParameter(arguments);
    return;
  }
  if (arguments.empty()) return;
  auto launch = processInvokeParameter(arguments);
  // Arguments that hold no launch leave an earlier pending one in place.
  if (!launch) return;
  if (launchReady_) {
    receiveDeepLink(*launch);
    return;
  }
  pending_ = std::move(launch);
}

void LaunchController::launchReady() {
  launchReady_ = true;
  // The exchange empties the slot before the dispatch, so a launch is not handed on twice.
  if (auto launch = std::exchange(pending_, std::nullopt)) {
    if (launch->category == ParsedLaunch::PUSH) {
      if (outcomes_.loadInitialPage) outcomes_.loadInitialPage();
    } else {
      receiveDeepLink(*launch);
    }
    return;
  }
  if (outcomes_.loadInitialPage) outcomes_.loadInitialPage();
}

void LaunchController::receiveDeepLink(const ParsedLaunch& launch) {
  if (outcomes_.currentScreen && outcomes_.currentScreen() != 1) return;
  ExternalLogger::log("Received Deep Link:", launch.category);
  ExternalLogger::log("data", paramText(launch));
  // A push launch ends here after its two log lines.
  if (launch.category != ParsedLaunch::LOGIN) return;
  if (outcomes_.setLoginWithDeepLink) outcomes_.setLoginWithDeepLink();
  if (outcomes_.chatLogin) outcomes_.chatLogin(std::get<ChatLoginData>(launch.param));
}

}  // namespace app
