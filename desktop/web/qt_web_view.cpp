/*
 * Joins the runtime's web view interface to a browser layer on the stage. Engine events travel
 * from the layer through the callbacks set in the constructor to whichever handler is set at that
 * moment. Addresses given to load() are first sorted into script, refused and page. Disposal
 * detaches the handlers and takes the layer off the stage, but the layer object lives until the
 * view is destroyed.
 */
#include "desktop/web/qt_web_view.h"

#include <cmath>

#include "runtime/core/debug_output.h"
#include "runtime/web/address_policy.h"

namespace desk {

QtWebView::QtWebView(StageView& stage, double zoom, const QString& trustFile, rt::display::Rect viewport)
    : stage_(stage), layer_(std::make_unique<QtWebViewLayer>(zoom, trustFile)) {
  layer_->onlyHttpPages = true;
  // With no handler set the navigation goes ahead; a handler that returns false cancels it.
  layer_->onNavigation = [this](const QUrl& url) { return !changing_ || changing_(text(url)); };
  layer_->onUrlChanged = [this](const QUrl& url) {
    if (changed_) changed_(text(url));
  };
  layer_->onLoaded = [this](const QUrl& url) {
    if (complete_) complete_(text(url));
  };
  layer_->onLoadFailed = [this](const QString& error) {
    if (error_) error_(error.toStdString());
  };
  stage_.addWebViewLayer(*layer_);
  setViewport(viewport);
}

QtWebView::~QtWebView() { dispose(); }

void QtWebView::setViewport(rt::display::Rect stagePixels) {
  if (disposed_) return;
  // Stored before the off-screen test, so viewport() reports what was asked for even while the
  // layer is hidden.
  viewport_ = stagePixels;
  // Beyond the stage's right edge the view is off the screen: hidden, with its page kept.
  if (stagePixels.x >= stage_.stageSize().width()) {
    layer_->setShown(false);
    return;
  }
  const QRect rect(static_cast<int>(std::lround(stagePixels.x)), static_cast<int>(std::lround(stagePixels.y)),
                   static_cast<int>(std::lround(stagePixels.width)), static_cast<int>(std::lround(stagePixels.height)));
  layer_->setViewport(rect);
  layer_->setShown(true);
}

void QtWebView::load(std::string_view address) {
  if (disposed_) return;
  switch (rt::web::classifyAddress(address)) {
    case rt::web::AddressKind::Script:
      layer_->runScript(QString::fromStdString(rt::web::scriptOf(address)), [](const QVariant&) {});
      return;
    case rt::web::AddressKind::Refused:
      // Only this debug line tells of the refusal; the error handler is not called.
      rt::debugOut("web view: refused an address that is neither http nor https");
      return;
    case rt::web::AddressKind::Page:
      layer_->load(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
      return;
  }
}

void QtWebView::executeScript(std::string_view script, std::function<void(std::string)> done) {
  if (disposed_) return;
  layer_->runScript(QString::fromUtf8(script.data(), static_cast<qsizetype>(script.size())),
                    [done = std::move(done)](const QVariant& result) {
                      // A script without a result gives an invalid QVariant, which arrives as an
                      // empty string.
                      if (done) done(result.toString().toStdString());
                    });
}

std::string QtWebView::url() const { return text(layer_->url()); }

void QtWebView::dispose() {
  if (disposed_) return;
  // Set first, so that a repeated call, such as the destructor's after an explicit dispose(),
  // returns at once.
  disposed_ = true;
  changing_ = changed_ = complete_ = error_ = nullptr;
  // The layer outlives this call and may still report events; without callbacks they end there.
  layer_->onUrlChanged = nullptr;
  layer_->onLoaded = nullptr;
  layer_->onLoadFailed = nullptr;
  // Refuses whatever the page still tries; the page itself goes with the layer.
  layer_->onNavigation = [](const QUrl&) { return false; };
  layer_->setShown(false);
  stage_.removeWebViewLayer(*layer_);
}

QtWebViewFactory::QtWebViewFactory(StageView& stage, double zoom, QString trustFile)
    : stage_(stage), zoom_(zoom), trustFile_(std::move(trustFile)) {}

std::unique_ptr<rt::web::WebView> QtWebViewFactory::create(rt::display::Rect stagePixels,
                                                           const rt::web::WebViewOptions&) {
  // The options are phone engine choices (WebKit, inline video, keyboard policy) that the
  // desktop's one engine already behaves like; there is nothing to set.
  auto view = std::make_unique<QtWebView>(stage_, zoom_, trustFile_, stagePixels);
  // The view is already on the stage here. The reference is good only while the caller keeps the
  // returned view.
  if (onCreated) onCreated(*view);
  return view;
}

}  // namespace desk
