#pragma once
// The web side of the application object: the one web view of the run (created hidden),
// the rules by which pages hand control to the app (chat logins, purchases, photo upload,
// logins and logouts), the first page with its automatic login, the footer bar ctr_mc
// (back, forward, reload), the back key on the pages, the return from a chat, the purchase
// result, and the diamond page over the chat screen.
//
// Signals are acted on only for addresses on the service's own hosts over HTTPS; a page
// elsewhere that navigates to an address holding a signal starts nothing.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/deployment_settings.h"
#include "app/platform/ipurchase_controller.h"
#include "app/platform/ipush_notification.h"
#include "app/resource/chat_login_data.h"
#include "app/resource/saved_login.h"
#include "runtime/core/event_loop.h"
#include "runtime/display/element.h"
#include "runtime/display/image_decoder.h"
#include "runtime/display/jpeg_encoder.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/stage.h"
#include "runtime/web/web_view.h"

namespace app {

// What the navigation host needs from the rest of the application object.
struct WebNavigationHooks {
  std::function<void(const ChatLoginData&)> chatLogin;  // WMain::chatLogin
  std::function<int()> currentScreen;                   // 1 pages, 2 member chat, 3 performer
  std::function<std::int64_t()> memberCode;             // the current chat's member code (_code)
  std::function<std::int64_t()> performerCode;          // the current chat's performer (_performerCode)
  std::function<std::string()> urlType;                 // "nira" or "tavi", from the update check
  std::function<void(bool awake)> keepAwake;            // the device's keep-awake control
  std::function<void()> stopFollowingOrientation;       // rule 3: the chat screen's resize listener goes
  // A system line in the member's chat (text, colour "#rrggbb"); empty on screen 1.
  std::function<void(const std::string& text, const std::string& colour)> writeMemberSystemLine;
  std::function<void()> dropPerformerController;        // viewWeb step 1
  // The diamond page's rectangle in stage pixels (from the chat menu bar and the root's scale).
  std::function<rt::display::Rect()> diamondRect;
};

// Everything the host works with; all must outlive it. purchase and push may be null.
struct WebNavigationDeps {
  rt::EventLoop& loop;
  rt::display::Stage& stage;
  rt::display::Element& root;  // main_mc, holding ctr_mc on its first frame
  rt::web::WebViewFactory& webViews;
  SavedLogin& savedLogin;
  const DeploymentSettings& settings;
  IPurchaseController* purchase;
  IPushNotification* push;
  rt::display::ImageDecoder& imageDecoder;
  rt::display::JpegEncoder& jpegEncoder;
  // The three top pages on which the footer's back button does nothing (compared without
  // query and fragment); empty: the web host's "/", "/account/performer/" and "/performer/".
  std::vector<std::string> topPages = {};
};

class WebNavigationHost {
 public:
  // What the host works on in main_mc (the footer bar ctr_mc and its buttons, title_mc).
  static const std::vector<rt::display::Requirement>& designNeeds();

  // Creates the web view hidden with its three callbacks and the photo uploader. Fails
  // (the web view's error) when the platform has no web view, or when `root` lacks an
  // element of designNeeds().
  static rt::Result<std::unique_ptr<WebNavigationHost>> create(WebNavigationDeps deps, WebNavigationHooks hooks);
  ~WebNavigationHost();
  WebNavigationHost(const WebNavigationHost&) = delete;
  WebNavigationHost& operator=(const WebNavigationHost&) = delete;

  void loadInitialPage();
  void initFooter();
  void updateWebView();
  void viewWeb();
  // Shows or hides the web view (and with it the footer); a chat hides it, keeping its page.
  void setWebViewVisible(bool visible);
  bool webViewVisible() const;
  // The hardware back key on the pages: true when it went back a page (consumed).
  bool handleBackKey();

  // Set by the first completed page load; the update check stops reporting failures then.
  bool webViewHasLoaded() const;
  // Set when a chat was started by a deep link; viewWeb reads and clears it.
  void setLoginWithDeepLink(bool on);
  bool loginWithDeepLink() const;

  void purchase(std::string_view productId);
  // The purchase service's result callback (registered by the application object).
  void getPurchase(std::string_view result, const PurchaseItem& item);

  void viewDiaWeb();
  void closeDiaWeb();

  // Runs script in the current page on the page's next turn.
  void execScriptOnWebView(std::string_view script);

  // The pure parts, public for tests.
  static std::string generateUrl(std::string_view address,
                                 const std::vector<std::pair<std::string, std::string>>& parameters = {});
  // The address's query as ordered name-value pairs; empty when it has none or does not decode.
  static std::vector<std::pair<std::string, std::string>> parseQuery(std::string_view address);

 private:
  struct Impl;
  explicit WebNavigationHost(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace app
