#pragma once
// The web pages as the application object sees them, in memory: counts what the app asked
// and answers the back key and the first-page flag as the test sets them.

#include <string>
#include <vector>

#include "app/startup/web_pages.h"

namespace testing_support {

class FakeWebPages final : public app::WebPages {
 public:
  int initialPageLoads = 0;
  int footerInits = 0;
  int webViewUpdates = 0;
  int viewWebs = 0;
  int diaWebViews = 0;
  int diaWebCloses = 0;
  bool visible = false;
  bool loaded = false;      // webViewHasLoaded()
  bool canGoBack = false;   // the back key goes back a page
  int backKeys = 0;
  bool loginWithDeepLink = false;
  std::vector<std::string> purchaseResults;

  void loadInitialPage() override { ++initialPageLoads; }
  void initFooter() override { ++footerInits; }
  void updateWebView() override { ++webViewUpdates; }
  void viewWeb() override { ++viewWebs; }
  void setWebViewVisible(bool shown) override { visible = shown; }
  bool handleBackKey() override {
    ++backKeys;
    return canGoBack;
  }
  bool webViewHasLoaded() const override { return loaded; }
  void setLoginWithDeepLink(bool on) override { loginWithDeepLink = on; }
  void getPurchase(std::string_view result, const app::PurchaseItem&) override { purchaseResults.emplace_back(result); }
  void viewDiaWeb() override { ++diaWebViews; }
  void closeDiaWeb() override { ++diaWebCloses; }
};

}  // namespace testing_support
