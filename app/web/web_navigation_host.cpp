/*
 * Runs the app's web view and turns page addresses into app actions. Each address about to open
 * passes through onWebChanging, which either lets the page go on or hands control to a hook, the
 * purchase controller or the uploader. A completed load shows the view and fits it and the footer
 * to the stage. The saved login is the shared state: it chooses the first page, is rewritten by
 * login and logout signals, and decides whether room is kept for the footer. Creation checks the
 * design first, since the parts built afterwards rely on it.
 */
#include "app/web/web_navigation_host.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/platform/attribution_controller.h"
#include "app/resource/user.h"
#include "app/startup/url_manager.h"
#include "app/utils/external_logger.h"
#include "app/utils/web_view_component.h"
#include "app/web/base64_image_uploader.h"
#include "app/web/dia_web_view.h"
#include "app/web/page_address.h"
#include "app/web/page_signals.h"
#include "app/web/service_hosts.h"
#include "app/web/web_footer.h"

namespace app {
namespace {

using web::PageSignal;

constexpr std::string_view kPurchaseLine = "ポイント購入しました。";
constexpr std::string_view kMemberSystemColour = "#dd4444";

std::optional<std::string> urlFromSet(std::string_view key) { return URLManager::getURL(key); }

// The address without its query and fragment.
std::string_view pageOf(std::string_view address) { return address.substr(0, address.find_first_of("?#")); }

// The whole text must be a number: "42" gives 42, while "42a", an empty text or a value too large
// for 64 bits gives 0.
std::int64_t integerOr0(const std::string& text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// Points as the member reads them: "356", never "356.000000".
std::string pointsText(double points) {
  // The bound keeps the cast within long long; infinity and NaN fail this test and go to the %g
  // branch, as does 12.5, which prints as "12.5".
  if (std::floor(points) == points && std::abs(points) < 1e15) return std::to_string(static_cast<long long>(points));
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", points);
  return buffer;
}

}  // namespace

struct WebNavigationHost::Impl {
  // The footer element is dereferenced here without a check, so create must have verified the
  // design before building this object.
  Impl(WebNavigationDeps d, WebNavigationHooks h, std::unique_ptr<WebViewComponent> view)
      : deps(std::move(d)),
        hooks(std::move(h)),
        webView(std::move(view)),
        hosts(deps.settings, urlFromSet),
        footer(*deps.root.find("ctr_mc")),
        uploader(deps.imageDecoder, deps.jpegEncoder, [this](const std::string& address) { load(address); }) {
    // An empty list means the caller wants the defaults, which are built from the web host of the
    // settings.
    if (deps.topPages.empty())
      deps.topPages = {addressOn(deps.settings.webHost, "/"), addressOn(deps.settings.webHost, "/account/performer/"),
                       addressOn(deps.settings.webHost, "/performer/")};
  }

  // Loads still waiting in the event loop share this flag, so after it turns false they run
  // without touching the destroyed object.
  ~Impl() {
    *alive = false;
    if (dia) dia->dispose();
  }

  // Loads on the loop's next turn: a load asked for inside one of the view's events must not
  // start while the view is still answering that event.
  void load(std::string address) {
    // The task holds its own reference to the flag, so the flag can be read even when this object
    // is gone; `this` is used only after that check.
    deps.loop.post([this, alive = alive, address = std::move(address)] {
      if (*alive) webView->loadURL(address);
    });
  }

  // A host without the hook counts as the "nira" site, and one without currentScreen as showing
  // the pages.
  std::string urlType() const { return hooks.urlType ? hooks.urlType() : std::string(URLManager::URLTYPE_NIRA); }
  int screen() const { return hooks.currentScreen ? hooks.currentScreen() : 1; }
  bool has(std::string_view address, std::string_view key) const { return web::containsKey(address, urlFromSet, key); }

  // Takes the credentials from the login address itself and stores them with the role, which is
  // what loadInitialPage later uses to sign in automatically. Push registration gets the same
  // pair, when push exists.
  void saveLogin(int role, const web::QueryPairs& query, std::string_view kind) {
    const std::string id = web::queryValue(query, "id");
    const std::string pass = web::queryValue(query, "pass");
    deps.savedLogin.saveAuthenticationData(std::make_shared<AuthenticationData>(role, id, pass));
    if (deps.push) deps.push->registerAccount(id, pass, kind);
  }

  // Saving the guest login over the old one means the next loadInitialPage opens the top page
  // without signing in, and updateWebView gives the pages the full stage.
  void forgetLogin() {
    deps.savedLogin.saveAuthenticationData(AuthenticationData::GUEST());
    if (hooks.keepAwake) hooks.keepAwake(false);
  }

  // Returns false when the app takes the address over and true when the page is to open. Logins
  // return true because the page still has to load after the credentials are copied; chats,
  // purchases, uploads and logouts are finished by the app.
  bool onWebChanging(const std::string& address) {
    ExternalLogger::log("changing: " + web::loggableAddress(address));
    const web::QueryPairs query = web::parseQuery(address);
    // A signal counts only on the service's own HTTPS sites.
    const PageSignal signal =
        hosts.owns(address) ? web::matchPageSignal(address, urlFromSet, urlType()) : PageSignal::None;
    switch (signal) {
      case PageSignal::ChatLogin:
        if (hooks.chatLogin)
          hooks.chatLogin(ChatLoginData(deps.savedLogin.loadAuthenticationData(),
                                        static_cast<int>(integerOr0(web::queryValue(query, "code"))),
                                        web::queryValue(query, "p") == "true", std::nullopt));
        return false;
      case PageSignal::NiraPerformerChatLogin:
        if (hooks.chatLogin)
          hooks.chatLogin(ChatLoginData(deps.savedLogin.loadAuthenticationData(),
                                        static_cast<int>(integerOr0(web::queryValue(query, "code"))), false,
                                        std::nullopt));
        return false;
      case PageSignal::BuyPoint:
        // With no purchase controller the address is still refused, and the orientation listener
        // is left alone.
        if (deps.purchase) {
          deps.purchase->purchase(web::queryValue(query, "id"), integerOr0(web::queryValue(query, "code")));
          if (hooks.stopFollowingOrientation) hooks.stopFollowingOrientation();
        }
        return false;
      case PageSignal::UploadImage:
        uploader.browseForImage();
        return false;
      case PageSignal::MemberLogin:
        saveLogin(User::MEMBER, query, IPushNotification::KIND_MEMBER);
        // One address can carry both the login and the registration value; the registration event
        // is sent only then, so ordinary logins are not counted as new members.
        if (has(address, URLManager::notify_registerMem))
          AttributionController::getInstance().trackEvent(AttributionEventSet::member_registration,
                                                          {{"mem_id", web::queryValue(query, "id")}});
        return true;
      case PageSignal::PerformerLogin:
        saveLogin(User::PERFORMER, query, IPushNotification::KIND_PERFORMER);
        return true;
      case PageSignal::Logout:
        forgetLogin();
        // This runs inside the view's own event, so the top page goes through load() and opens on
        // a later turn of the loop.
        if (const auto top = urlFromSet(URLManager::call_topPage)) load(web::generateUrl(*top));
        return false;
      case PageSignal::None:
        return true;
    }
    return true;
  }

  bool onWebChange(const std::string& address) {
    ExternalLogger::log("changed: " + web::loggableAddress(address));
    return true;
  }

  bool onWebComplete(const std::string& address) {
    // Set before the screen is checked, so a page that finishes behind a chat also counts as
    // loaded.
    hasLoaded = true;
    ExternalLogger::log("onWebComlete: " + web::loggableAddress(address));
    // On the chat screens the view must stay hidden, so a late load neither shows it nor moves the
    // footer.
    if (screen() != 1) return true;
    // Visibility comes first because checkFooter copies the view's visible state to the footer
    // bar.
    webView->setVisible(true);
    updateWebView();
    // The "nira" site's performer logout is acted on once its page has loaded.
    if (urlType() == URLManager::URLTYPE_NIRA && hosts.owns(address) && has(address, URLManager::notify_logoutPer))
      forgetLogin();
    return true;
  }

  // Picks the first page from the saved login: a member or performer goes to the login page of
  // that role with id and password in the query, and a guest goes to the top page.
  void loadInitialPage() {
    const AuthPtr login = deps.savedLogin.loadAuthenticationData();
    const auto top = urlFromSet(URLManager::call_topPage);
    std::optional<std::string> autoLogin;
    if (!login->isGuest() && login->userType() == User::MEMBER) autoLogin = urlFromSet(URLManager::call_LoginAuthMem);
    if (!login->isGuest() && login->userType() == User::PERFORMER) autoLogin = urlFromSet(URLManager::call_LoginAuthPer);
    if (autoLogin && !autoLogin->empty()) {
      // The password goes only to the service's own HTTPS pages.
      if (hosts.owns(*autoLogin)) {
        webView->loadURL(web::generateUrl(*autoLogin, {{"id", login->id()}, {"pass", login->pass()}}));
        return;
      }
      ExternalLogger::warn("automatic login page is not on the service's HTTPS site: " + web::loggableAddress(*autoLogin));
    }
    // Also reached by a logged-in user whose login page is missing, empty or not on the service's
    // hosts. With no top page in the URL set nothing is loaded.
    if (top) webView->loadURL(web::generateUrl(*top));
  }

  // Fits the pages to the stage. A logged-in user's view ends above the footer, whose height is in
  // the root's units and so is multiplied by its scale: stage height 960, footer 80 and scale 2
  // leave 800.
  void updateWebView() {
    const double width = deps.stage.width(), height = deps.stage.height();
    rt::display::Rect rect{0, 0, width, height};
    if (!deps.savedLogin.loadAuthenticationData()->isGuest()) {
      rect.height = height - footer.height() * deps.root.scaleY();
      webView->setViewport(rect);
      checkFooter();
      return;
    }
    webView->setViewport(rect);
  }

  void checkFooter() {
    const auto& root = deps.root;
    // Turns stage positions into the root's units, since the bar lives inside the root. With the
    // root at x 40 and scale 2, a stage 640 wide gives left -20 and width 320.
    footer.layOut(-root.x() / root.scaleX(), deps.stage.width() / root.scaleX(),
                  (deps.stage.height() - root.y()) / root.scaleY());
    footer.show(webView->isVisible(), webView->isHistoryBackEnabled(), webView->isHistoryForwardEnabled());
  }

  void initFooter() {
    // viewWeb calls this at each return to the pages, so the flag keeps the wiring to one time.
    if (footerWired) return;
    footerWired = true;
    footer.wire([this](web::WebFooter::Button button) { footerPressed(button); });
  }

  bool isTopPage(std::string_view address) const {
    const std::string_view page = pageOf(address);
    for (const auto& top : deps.topPages)
      if (page == top) return true;
    return false;
  }

  void footerPressed(web::WebFooter::Button button) {
    switch (button) {
      case web::WebFooter::Button::Back:
        // The history is asked again at the press, since the button's frame shows only what held
        // when the footer was last refreshed.
        if (!webView->isHistoryBackEnabled() || isTopPage(webView->getUrl())) return;
        webView->historyBack();
        return;
      case web::WebFooter::Button::Forward:
        if (webView->isHistoryForwardEnabled()) webView->historyForward();
        return;
      case web::WebFooter::Button::Reload:
        webView->reload();
        return;
    }
  }

  // Members are built in this order whatever the constructor lists, so deps must stay ahead of
  // hosts, footer and uploader, which are made from it.
  WebNavigationDeps deps;
  WebNavigationHooks hooks;
  std::unique_ptr<WebViewComponent> webView;
  web::ServiceHosts hosts;
  web::WebFooter footer;
  web::Base64ImageUploader uploader;
  std::unique_ptr<web::DiaWebView> dia;
  bool footerWired = false;
  bool hasLoaded = false;
  bool deepLink = false;
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The 3 on each button matches the three frames WebFooter switches between. The menu title is
// listed because viewWeb resets it.
const std::vector<rt::display::Requirement>& WebNavigationHost::designNeeds() {
  static const std::vector<rt::display::Requirement> needs = {
      {"ctr_mc", rt::display::ElementKind::Clip, 1},
      {"ctr_mc.back_mc", rt::display::ElementKind::Clip, 1},
      {"ctr_mc.prev_bt", rt::display::ElementKind::Clip, 3},
      {"ctr_mc.forw_bt", rt::display::ElementKind::Clip, 3},
      {"ctr_mc.updt_bt", rt::display::ElementKind::Clip, 3},
      {"menu_mc.title_mc", rt::display::ElementKind::Clip, 1},
  };
  return needs;
}

rt::Result<std::unique_ptr<WebNavigationHost>> WebNavigationHost::create(WebNavigationDeps deps,
                                                                         WebNavigationHooks hooks) {
  // Must come before Impl is built, because Impl and WebFooter dereference these elements
  // unchecked.
  if (auto checked = rt::display::checkRequirements(deps.root, designNeeds()); !checked) return checked.error();
  auto view = WebViewComponent::create(deps.webViews, deps.stage);
  if (!view) return view.error();
  auto impl = std::make_unique<Impl>(std::move(deps), std::move(hooks), std::move(*view));
  // The callbacks keep this reference. It stays valid when the pointer is moved into the host,
  // because the Impl itself does not move.
  Impl& i = *impl;
  i.webView->setUrlChangingCallback([&i](const std::string& a) { return i.onWebChanging(a); });
  i.webView->setUrlChangedCallback([&i](const std::string& a) { return i.onWebChange(a); });
  i.webView->setLoadCompleteCallback([&i](const std::string& a) { return i.onWebComplete(a); });
  return std::unique_ptr<WebNavigationHost>(new WebNavigationHost(std::move(impl)));
}

WebNavigationHost::WebNavigationHost(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is a complete type; unique_ptr cannot delete it from the header, which
// only declares it.
WebNavigationHost::~WebNavigationHost() = default;

void WebNavigationHost::loadInitialPage() { impl_->loadInitialPage(); }
void WebNavigationHost::initFooter() { impl_->initFooter(); }
void WebNavigationHost::updateWebView() { impl_->updateWebView(); }

// Brings the pages back after a chat. Normally the view still holds its page and only needs
// showing and fitting; after a deep link the first page is loaded instead.
void WebNavigationHost::viewWeb() {
  Impl& i = *impl_;
  if (i.hooks.dropPerformerController) i.hooks.dropPerformerController();
  if (auto* title = i.deps.root.find("menu_mc.title_mc")) {
    title->setAlpha(0);
    title->gotoAndStop(1);
  }
  i.initFooter();
  if (i.deepLink) {
    // A chat from a launch string starts the pages afresh; onWebComplete shows them.
    i.deepLink = false;
    i.loadInitialPage();
    return;
  }
  i.webView->setVisible(true);
  i.updateWebView();
}

void WebNavigationHost::setWebViewVisible(bool visible) {
  Impl& i = *impl_;
  // Changed before the footer is touched, since checkFooter reads it. A guest's footer is not
  // brought back.
  i.webView->setVisible(visible);
  // The footer belongs to the pages: it goes and comes with the web view.
  if (!visible)
    i.footer.show(false, i.webView->isHistoryBackEnabled(), i.webView->isHistoryForwardEnabled());
  else if (!i.deps.savedLogin.loadAuthenticationData()->isGuest())
    i.checkFooter();
}

bool WebNavigationHost::webViewVisible() const { return impl_->webView->isVisible(); }

// False leaves the key to the caller. Unlike the footer's back button, this does not stop at the
// top pages.
bool WebNavigationHost::handleBackKey() {
  Impl& i = *impl_;
  if (!i.webView->isVisible() || !i.webView->isHistoryBackEnabled()) return false;
  i.webView->historyBack();
  return true;
}

bool WebNavigationHost::webViewHasLoaded() const { return impl_->hasLoaded; }
void WebNavigationHost::setLoginWithDeepLink(bool on) { impl_->deepLink = on; }
bool WebNavigationHost::loginWithDeepLink() const { return impl_->deepLink; }

// For purchases started by the app: the member code comes from the hook, or is 0 without one,
// whereas a BuyPoint page names both product and code in its address.
void WebNavigationHost::purchase(std::string_view productId) {
  Impl& i = *impl_;
  if (i.deps.purchase) i.deps.purchase->purchase(productId, i.hooks.memberCode ? i.hooks.memberCode() : 0);
}

void WebNavigationHost::getPurchase(std::string_view result, const PurchaseItem& item) {
  Impl& i = *impl_;
  if (result == IPurchaseController::RESULT_OK) {
    AttributionController::getInstance().trackRevenueEvent(AttributionEventSet::complete_payment, item.price);
    if (i.screen() == 1)
      i.webView->reload();  // the page shows the new balance
    else if (i.hooks.writeMemberSystemLine)
      i.hooks.writeMemberSystemLine(pointsText(item.point) + std::string(kPurchaseLine), std::string(kMemberSystemColour));
  }
  // Runs for every result, so a failed or cancelled purchase reaches initLock too.
  if (i.deps.purchase) i.deps.purchase->initLock();
}

void WebNavigationHost::viewDiaWeb() {
  Impl& i = *impl_;
  // An open diamond page is reused; one that has been disposed of is replaced. The rectangle is
  // read only when a new page is made.
  if (!i.dia || i.dia->disposed())
    i.dia = std::make_unique<web::DiaWebView>(i.deps.webViews, i.deps.loop, i.deps.settings,
                                              i.hooks.diamondRect ? i.hooks.diamondRect() : rt::display::Rect{});
  const AuthPtr login = i.deps.savedLogin.loadAuthenticationData();
  i.dia->display(login->id(), login->pass(), i.hooks.performerCode ? i.hooks.performerCode() : 0);
}

void WebNavigationHost::closeDiaWeb() {
  Impl& i = *impl_;
  // Makes a second close harmless, as the pointer is empty after the first.
  if (!i.dia) return;
  i.dia->dispose();
  i.dia.reset();
}

void WebNavigationHost::execScriptOnWebView(std::string_view script) {
  // The script is pasted into one line, so it must not end in a // comment, which would swallow
  // the closing brackets.
  impl_->webView->loadURL("javascript: setTimeout( function(){ " + std::string(script) + " }, 0 );");
}

std::string WebNavigationHost::generateUrl(std::string_view address,
                                           const std::vector<std::pair<std::string, std::string>>& parameters) {
  return web::generateUrl(address, parameters);
}

std::vector<std::pair<std::string, std::string>> WebNavigationHost::parseQuery(std::string_view address) {
  return web::parseQuery(address);
}

}  // namespace app
