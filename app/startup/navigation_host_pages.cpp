/*
 * Fits a WebNavigationHost to the WebPages interface: the factory creates a host from the stored
 * deps and the caller's hooks, then wraps it in an object that owns it and forwards each call
 * unchanged.
 */
#include "app/startup/navigation_host_pages.h"

namespace app {
namespace {

class NavigationHostPages final : public WebPages {
 public:
  // The host must not be null, since the forwarding methods use it without a check.
  explicit NavigationHostPages(std::unique_ptr<WebNavigationHost> host) : host_(std::move(host)) {}

  void loadInitialPage() override { host_->loadInitialPage(); }
  void initFooter() override { host_->initFooter(); }
  void updateWebView() override { host_->updateWebView(); }
  void viewWeb() override { host_->viewWeb(); }
  void setWebViewVisible(bool visible) override { host_->setWebViewVisible(visible); }
  bool handleBackKey() override { return host_->handleBackKey(); }
  bool webViewHasLoaded() const override { return host_->webViewHasLoaded(); }
  void setLoginWithDeepLink(bool on) override { host_->setLoginWithDeepLink(on); }
  void getPurchase(std::string_view result, const PurchaseItem& item) override { host_->getPurchase(result, item); }
  void viewDiaWeb() override { host_->viewDiaWeb(); }
  void closeDiaWeb() override { host_->closeDiaWeb(); }

 private:
  std::unique_ptr<WebNavigationHost> host_;
};

}  // namespace

// The returned factory keeps its own copy of deps and can be called again, while hooks belong to
// one call and are moved into its host.
WebPagesFactory navigationHostPages(WebNavigationDeps deps) {
  return [deps](WebNavigationHooks hooks) -> rt::Result<std::unique_ptr<WebPages>> {
    auto host = WebNavigationHost::create(deps, std::move(hooks));
    if (!host) return host.error();
    return std::unique_ptr<WebPages>(std::make_unique<NavigationHostPages>(std::move(*host)));
  };
}

}  // namespace app
