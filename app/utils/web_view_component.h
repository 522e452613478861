#pragma once
// The app's one native web view, behind a small interface: load an address ("javascript:"
// runs script in the current page), move it and show or hide it, go back and forward, and
// report its navigation events to one callback per kind, a false answer cancelling the
// event's default action (for location changing: the navigation).
//
// Hiding moves the view HIDDEN_OFFSET pixels to the right, off the screen, and showing moves
// it back; the view is never hidden any other way, so it keeps its page, its history and any
// load under way while hidden. A viewport given while hidden is shifted by the offset too.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "runtime/display/stage.h"
#include "runtime/web/web_view.h"

namespace app {

class WebViewComponent {
 public:
  static constexpr double HIDDEN_OFFSET = 4096;
  static constexpr std::string_view UNSUPPORTED = "you cannot use nativeWebView component.";

  using Callback = std::function<bool(const std::string& text)>;

  // Fails with UNSUPPORTED when the platform has no web view. Without `viewport` the view
  // covers the whole stage, starting hidden (x = HIDDEN_OFFSET). Writes "AGENT: " and the
  // view's user agent to the log.
  static rt::Result<std::unique_ptr<WebViewComponent>> create(rt::web::WebViewFactory& factory,
                                                               rt::display::Stage& stage,
                                                               std::optional<rt::display::Rect> viewport = std::nullopt);
  ~WebViewComponent();
  WebViewComponent(const WebViewComponent&) = delete;
  WebViewComponent& operator=(const WebViewComponent&) = delete;

  bool isVisible() const { return visible_; }
  void setVisible(bool visible);
  // Places the view at `rect`; while hidden `rect.x` first gets HIDDEN_OFFSET added (the
  // caller's rectangle changes too).
  void setViewport(rt::display::Rect& rect);
  const rt::display::Rect& viewport() const { return viewport_; }

  void loadURL(std::string_view address);
  void executeScript(std::string_view script, std::function<void(std::string)> done = {});
  void historyBack();
  void historyForward();
  void reload();
  void stop();
  bool isHistoryBackEnabled() const;
  bool isHistoryForwardEnabled() const;
  std::string getUrl() const;
  std::string getUserAgent() const;
  void clearCookies();
  // Stops listening to the view and releases it; every later call does nothing.
  void dispose();
  bool disposed() const { return !view_; }

  // A later registration for the same kind replaces the earlier one; empty removes it.
  void setUrlChangingCallback(Callback callback) { changing_ = std::move(callback); }
  void setUrlChangedCallback(Callback callback) { changed_ = std::move(callback); }
  void setLoadCompleteCallback(Callback callback) { complete_ = std::move(callback); }
  void setErrorCallback(Callback callback) { error_ = std::move(callback); }

  // Process-wide: whether the platform's web view has been found supported in this run.
  static bool initialized();

 private:
  WebViewComponent(std::unique_ptr<rt::web::WebView> view, rt::display::Rect viewport, bool visible);
  void listen();
  static bool dispatch(const Callback& callback, const std::string& text) { return !callback || callback(text); }

  std::unique_ptr<rt::web::WebView> view_;
  rt::display::Rect viewport_;
  bool visible_ = false;
  Callback changing_, changed_, complete_, error_;
};

}  // namespace app
