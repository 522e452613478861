#pragma once
// An in-memory web view for unit tests. load() of a page navigates on the loop (as a real
// view does): the location-changing handler is asked first, and a false answer leaves the
// address and the history as they were; an allowed navigation becomes the current entry
// (dropping the forward entries) and raises location changed. Load completion and errors
// are raised by the test (complete(), fail()), as are navigations a page starts itself
// (pageNavigates()). The scheme rule is the real views' (runtime/web/address_policy.h):
// "javascript:" given to load() is recorded as a script; any other scheme but http(s) is
// refused before any handler is asked, and a page can never open a script address.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/web/address_policy.h"
#include "runtime/web/web_view.h"

namespace testing_support {

class FakeWebViewFactory;

class FakeWebView final : public rt::web::WebView {
 public:
  FakeWebView(rt::EventLoop& loop, rt::display::Rect viewport, rt::web::WebViewOptions options,
              FakeWebViewFactory* factory = nullptr);
  ~FakeWebView() override;

  // ---- rt::web::WebView
  void setViewport(rt::display::Rect stagePixels) override { viewport_ = stagePixels; }
  rt::display::Rect viewport() const override { return viewport_; }
  void load(std::string_view address) override;
  void executeScript(std::string_view script, std::function<void(std::string)> done) override;
  void historyBack() override;
  void historyForward() override;
  void reload() override { ++reloads; }
  void stop() override { ++stops; }
  bool canGoBack() const override { return index_ > 0; }
  bool canGoForward() const override { return index_ + 1 < static_cast<int>(history_.size()); }
  std::string url() const override { return index_ >= 0 ? history_[static_cast<std::size_t>(index_)] : std::string(); }
  std::string userAgent() const override { return "FakeWebView/1.0 (test)"; }
  void clearCookies() override { ++cookieClears; }
  void setLocationChangingHandler(Handler handler) override { changing_ = std::move(handler); }
  void setLocationChangedHandler(Handler handler) override { changed_ = std::move(handler); }
  void setLoadCompleteHandler(Handler handler) override { complete_ = std::move(handler); }
  void setErrorHandler(Handler handler) override { error_ = std::move(handler); }
  void dispose() override;

  // ---- What the test drives
  // A navigation the page starts (a link or a script); runs at once. Returns whether it
  // went ahead.
  bool pageNavigates(const std::string& address);
  // The current page finished loading: raises load complete with its address.
  bool complete();
  // The load failed: raises the error handler with `text`.
  bool fail(const std::string& text);
  // Makes `entries` the history with the last one current, raising nothing.
  void setHistory(std::vector<std::string> entries);

  // ---- What the test reads
  std::vector<std::string> loads;      // every address given to load(), in order
  std::vector<std::string> scripts;    // scripts run (from executeScript and "javascript:" loads)
  std::vector<std::string> refused;    // addresses refused for their scheme
  std::vector<std::string> cancelled;  // navigations a changing handler cancelled
  int reloads = 0, stops = 0, cookieClears = 0;
  bool disposed = false;
  const rt::web::WebViewOptions options;
  const std::vector<std::string>& history() const { return history_; }
  bool hasChangingHandler() const { return static_cast<bool>(changing_); }

 private:
  friend class FakeWebViewFactory;
  bool navigate(const std::string& address);
  bool moveInHistory(int step);
  bool raise(const Handler& handler, const std::string& text) { return !handler || handler(text); }

  rt::EventLoop& loop_;
  rt::display::Rect viewport_;
  FakeWebViewFactory* factory_;
  std::vector<std::string> history_;
  int index_ = -1;
  Handler changing_, changed_, complete_, error_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

class FakeWebViewFactory final : public rt::web::WebViewFactory {
 public:
  explicit FakeWebViewFactory(rt::EventLoop& loop) : loop_(loop) {}
  ~FakeWebViewFactory() override;

  bool isSupported = true;
  bool supported() const override { return isSupported; }
  std::unique_ptr<rt::web::WebView> create(rt::display::Rect stagePixels, const rt::web::WebViewOptions& options) override;

  // Every view made, in order; an entry becomes null when its view is destroyed.
  const std::vector<FakeWebView*>& views() const { return views_; }
  FakeWebView* view(std::size_t i) const { return i < views_.size() ? views_[i] : nullptr; }
  std::size_t liveCount() const;

 private:
  friend class FakeWebView;
  void forget(FakeWebView* view);

  rt::EventLoop& loop_;
  std::vector<FakeWebView*> views_;
};

}  // namespace testing_support
