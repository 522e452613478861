#pragma once
// The app's platform events on a desktop. The program's launch argument (a launch string,
// when a browser started it) is the first launch event's argument; later launch events
// come from deliverLaterLaunch(), which the single-instance hand-over calls when the
// program is started again while it runs. Foreground and background follow the
// application's activation; a headless run is in front from the start and stays there.
// A link opens in the system browser, except in a headless run, which writes the address
// to the debug output (the transcript of a script) instead. Keep-awake is a logged no-op:
// a desktop does not sleep the screen under a running app.

#include <QObject>
#include <deque>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/system/app_platform.h"

namespace desk {

class DesktopPlatform final : public QObject, public rt::system::AppPlatform {
 public:
  // `firstArguments`: the program's launch arguments (empty: none). `headless`: no browser
  // is opened and the app counts as in front for the whole run.
  DesktopPlatform(rt::EventLoop& loop, std::vector<std::string> firstArguments, bool headless);
  ~DesktopPlatform() override;

  void setLaunchHandler(rt::system::LaunchHandler handler) override;
  void setForegroundHandler(rt::system::ForegroundHandler handler) override;
  bool inFront() const override { return inFront_; }
  void keepAwake(bool awake) override;
  void openInBrowser(std::string_view address) override;

  // A later start of the program handed its arguments over to this running one.
  void deliverLaterLaunch(std::vector<std::string> arguments);

 private:
  void deliverWaiting();
  void setInFront(bool inFront);

  rt::EventLoop& loop_;
  const bool headless_;
  rt::system::LaunchHandler launchHandler_;
  rt::system::ForegroundHandler foregroundHandler_;
  std::deque<std::vector<std::string>> waiting_;
  bool inFront_ = true;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace desk
