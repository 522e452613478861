#pragma once
// The member control panel's buttons. For now the three of the start screen: update_bt
// (the update page: opens the store page in the system browser, the page stays),
// retry_bt (the failed-check page: back to the first page of menu_mc, then the update
// check again) and exit_bt (the logout-result page: back to the web pages). Each wears
// the press look and acts on a release while pressed; wiring twice has no further effect.

#include <functional>
#include <span>
#include <string>

#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct StartScreenActions {
  std::function<void()> checkUpdate;
  std::function<void()> openMarket;  // getMarketURL() in the system browser
  std::function<void()> viewWeb;
};

class MaleButtonController {
 public:
  // The elements of main_mc this panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `main` is main_mc, loaded with needs().
  MaleButtonController(rt::display::Element& main, StartScreenActions actions);

  // The update check failed before any page loaded: menu_mc to its third page, retry_bt wired.
  void setRetryFrame();
  // A newer build exists (the caller has put menu_mc on its second page): update_bt wired.
  void setUpdateFrame();
  // The logout-result page: title_mc shown on its second frame, exit_bt wired, point_link
  // hidden. The status is not used here; the caller sets the message.
  void setLogoutFrame(int status);

 private:
  rt::display::Element& menu_;
  rt::display::Element& title_;
  StartScreenActions actions_;
};

}  // namespace app
