#pragma once
// The platform web view (rt::web::WebView) on the desktop: a Qt WebEngine view laid over the
// phone screen of the shell's StageView. A viewport whose x lies at or beyond the stage's
// width takes the view off the screen (and out of screenshots) while it keeps its page.
// "javascript:" addresses given to load() run as script in the page; every scheme but
// http and https is refused, from load() and from pages alike.

#include <QString>
#include <functional>
#include <memory>

#include "desktop/shell/stage_view.h"
#include "desktop/web/qt_web_view_layer.h"
#include "runtime/web/web_view.h"

namespace desk {

class QtWebView final : public rt::web::WebView {
 public:
  // `stage` must outlive the view.
  QtWebView(StageView& stage, double zoom, const QString& trustFile, rt::display::Rect viewport);
  ~QtWebView() override;
  QtWebView(const QtWebView&) = delete;
  QtWebView& operator=(const QtWebView&) = delete;

  // The browser layer, for the shell's scripted input (its widget, page script, address).
  QtWebViewLayer& layer() { return *layer_; }

  void setViewport(rt::display::Rect stagePixels) override;
  rt::display::Rect viewport() const override { return viewport_; }
  void load(std::string_view address) override;
  void executeScript(std::string_view script, std::function<void(std::string)> done) override;
  void historyBack() override { layer_->historyBack(); }
  void historyForward() override { layer_->historyForward(); }
  void reload() override { layer_->reload(); }
  void stop() override { layer_->stop(); }
  bool canGoBack() const override { return layer_->canGoBack(); }
  bool canGoForward() const override { return layer_->canGoForward(); }
  std::string url() const override;
  std::string userAgent() const override { return layer_->userAgent().toStdString(); }
  void clearCookies() override { layer_->clearCookies(); }
  void setLocationChangingHandler(Handler handler) override { changing_ = std::move(handler); }
  void setLocationChangedHandler(Handler handler) override { changed_ = std::move(handler); }
  void setLoadCompleteHandler(Handler handler) override { complete_ = std::move(handler); }
  void setErrorHandler(Handler handler) override { error_ = std::move(handler); }
  void dispose() override;

 private:
  static std::string text(const QUrl& url) { return url.toString(QUrl::FullyEncoded).toStdString(); }

  StageView& stage_;
  std::unique_ptr<QtWebViewLayer> layer_;
  rt::display::Rect viewport_;
  bool disposed_ = false;
  Handler changing_, changed_, complete_, error_;
};

// Makes the desktop's web views over `stage`; `zoom` is the window's zoom (window pixels per
// phone pixel), `trustFile` the settings' TLS trust file (may be empty). Call
// prepareWebEngineProcess() before the QApplication is made.
class QtWebViewFactory final : public rt::web::WebViewFactory {
 public:
  QtWebViewFactory(StageView& stage, double zoom, QString trustFile);

  bool supported() const override { return true; }
  std::unique_ptr<rt::web::WebView> create(rt::display::Rect stagePixels, const rt::web::WebViewOptions& options) override;

  // Runs for every view made, in order (the shell's script runner takes the first one's layer).
  std::function<void(QtWebView&)> onCreated;

 private:
  StageView& stage_;
  double zoom_;
  QString trustFile_;
};

}  // namespace desk
