#pragma once
// What the platform tells the app about its own run, by role: launch events with their
// argument texts (the first one when the app starts, later ones when it is started again
// while running, for example from a link in the browser), foreground and background
// changes, the device's keep-awake control and the system browser. The stage's orientation
// and aspect policy is the stage's own (rt::display::Stage).
//
// Events arrive on the event loop. A launch that comes while no handler is set waits and is
// delivered, in order, once one is set; foreground changes while no handler is set are not
// kept (the handler asks inFront() when it starts listening).

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rt::system {

using LaunchHandler = std::function<void(const std::vector<std::string>& arguments)>;
using ForegroundHandler = std::function<void(bool inFront)>;

class AppPlatform {
 public:
  virtual ~AppPlatform() = default;

  // Every launch event, the first included, goes to `handler`; empty stops listening.
  virtual void setLaunchHandler(LaunchHandler handler) = 0;
  // Every change between the foreground and the background; empty stops listening.
  virtual void setForegroundHandler(ForegroundHandler handler) = 0;
  virtual bool inFront() const = 0;
  // Keeps the screen on and the device from sleeping while `awake` is true.
  virtual void keepAwake(bool awake) = 0;
  // Opens `address` in the system browser, outside the app.
  virtual void openInBrowser(std::string_view address) = 0;
};

}  // namespace rt::system
