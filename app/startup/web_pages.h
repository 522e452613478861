#pragma once
// What the application object asks of the web pages (the web navigation host): the first
// page, the footer, the web view's visibility, the back key on the pages, the first-page
// flag the update check reads, the deep-link flag, the purchase result, the diamond page
// and the return from a chat. WMain reaches the pages only through this, so that its
// wiring is tested without a browser.

#include <string_view>

#include "app/platform/purchase_item.h"

namespace app {

class WebPages {
 public:
  virtual ~WebPages() = default;

  virtual void loadInitialPage() = 0;
  virtual void initFooter() = 0;
  virtual void updateWebView() = 0;
  virtual void viewWeb() = 0;
  virtual void setWebViewVisible(bool visible) = 0;
  // The hardware back key on the pages: true when it went back a page.
  virtual bool handleBackKey() = 0;
  virtual bool webViewHasLoaded() const = 0;
  virtual void setLoginWithDeepLink(bool on) = 0;
  // The purchase service's result.
  virtual void getPurchase(std::string_view result, const PurchaseItem& item) = 0;
  virtual void viewDiaWeb() = 0;
  virtual void closeDiaWeb() = 0;
};

}  // namespace app
