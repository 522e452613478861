#pragma once
// Launch events and deep links. The first launch event's launch (a launch string or a push
// launch, possibly nothing) waits in the pending slot; so does every later one until the
// start-up chain is launch-ready, and only the last one survives. Once ready, the pending
// launch is dispatched once (a push launch only loads the first page) and later launches
// are dispatched at once, but take effect only on screen 1: a running chat is never
// interrupted, and a launch dropped there writes no line.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/resource/chat_login_data.h"
#include "app/startup/launch_parameters.h"

namespace app {

struct LaunchOutcomes {
  std::function<void()> firstLaunchArrived;  // the first launch event, before its launch is held
  std::function<int()> currentScreen;        // 1 pages, 2 member chat, 3 performer
  std::function<void()> setLoginWithDeepLink;
  std::function<void(const ChatLoginData&)> chatLogin;
  std::function<void()> loadInitialPage;
};

class LaunchController {
 public:
  explicit LaunchController(LaunchOutcomes outcomes) : outcomes_(std::move(outcomes)) {}

  // The platform's launch event (the first one, then every later one).
  void onLaunch(const std::vector<std::string>& arguments);
  // The last steps of startApplication: launch-ready, then the pending launch or the first page.
  void launchReady();
  bool isLaunchReady() const { return launchReady_; }
  // Dispatches a parsed launch; the push service calls it with "PUSH" too.
  void receiveDeepLink(const ParsedLaunch& launch);

 private:
  LaunchOutcomes outcomes_;
  bool firstSeen_ = false;
  bool launchReady_ = false;
  std::optional<ParsedLaunch> pending_;
};

}  // namespace app
