/*
 * Wraps one native web view: create checks platform support, builds the view, connects its events
 * and hands the owner to the caller. Navigation events pass through dispatch to whichever callback
 * is registered at that moment. Position and shown state are kept here too, and hiding is just a
 * shift of x. After dispose the view pointer is null, and calls that need the view do nothing or
 * answer empty or false.
 */
#include "app/utils/web_view_component.h"

#include "app/utils/external_logger.h"

namespace app {
namespace {

bool& initializedFlag() {
  static bool flag = false;
  return flag;
}

constexpr rt::web::WebViewOptions kOptions{.preferWebKit = true, .inlineMediaPlayback = true,
                                           .keyboardNeedsUserAction = false};

}  // namespace

bool WebViewComponent::initialized() { return initializedFlag(); }

rt::Result<std::unique_ptr<WebViewComponent>> WebViewComponent::create(rt::web::WebViewFactory& factory,
                                                                        rt::display::Stage& stage,
                                                                        std::optional<rt::display::Rect> viewport) {
  // Support is asked for until it has been found once. Later calls skip the question, but a
  // factory that gives no view still ends in the same error below.
  if (!initializedFlag()) {
    if (!factory.supported()) return rt::makeError(std::string(UNSUPPORTED));
    initializedFlag() = true;
  }
  // Without a rectangle the view covers the stage, shifted off it: it starts hidden.
  const rt::display::Rect rect = viewport.value_or(
      rt::display::Rect{HIDDEN_OFFSET, 0, static_cast<double>(stage.width()), static_cast<double>(stage.height())});
  auto view = factory.create(rect, kOptions);
  if (!view) return rt::makeError(std::string(UNSUPPORTED));
  std::unique_ptr<WebViewComponent> component(new WebViewComponent(std::move(view), rect, false));
  ExternalLogger::log("AGENT: " + component->getUserAgent());
  component->listen();
  return component;
}

WebViewComponent::WebViewComponent(std::unique_ptr<rt::web::WebView> view, rt::display::Rect viewport, bool visible)
    : view_(std::move(view)), viewport_(viewport), visible_(visible) {}

WebViewComponent::~WebViewComponent() { dispose(); }

// The handlers capture this, so dispose has to clear them. Each reads its callback member when the
// event comes, so a callback may be registered after create; an event without one answers true.
void WebViewComponent::listen() {
  view_->setLocationChangingHandler([this](const std::string& address) { return dispatch(changing_, address); });
  view_->setLocationChangedHandler([this](const std::string& address) { return dispatch(changed_, address); });
  view_->setLoadCompleteHandler([this](const std::string& address) { return dispatch(complete_, address); });
  view_->setErrorHandler([this](const std::string& text) { return dispatch(error_, text); });
}

void WebViewComponent::setVisible(bool visible) {
  if (visible == visible_) return;
  // The check above keeps the shift from being applied twice. Showing a view that was hidden at x
  // = 4096 gives 4096 - 4096 = 0.
  viewport_.x += visible ? -HIDDEN_OFFSET : HIDDEN_OFFSET;
  visible_ = visible;
  if (view_) view_->setViewport(viewport_);
}

void WebViewComponent::setViewport(rt::display::Rect& rect) {
  if (!visible_) rect.x += HIDDEN_OFFSET;
  viewport_ = rect;
  if (view_) view_->setViewport(viewport_);
}

void WebViewComponent::loadURL(std::string_view address) {
  if (view_) view_->load(address);
}

void WebViewComponent::executeScript(std::string_view script, std::function<void(std::string)> done) {
  if (view_) view_->executeScript(script, std::move(done));
}

void WebViewComponent::historyBack() {
  if (view_) view_->historyBack();
}

void WebViewComponent::historyForward() {
  if (view_) view_->historyForward();
}

void WebViewComponent::reload() {
  if (view_) view_->reload();
}

void WebViewComponent::stop() {
  if (view_) view_->stop();
}

bool WebViewComponent::isHistoryBackEnabled() const { return view_ && view_->canGoBack(); }
bool WebViewComponent::isHistoryForwardEnabled() const { return view_ && view_->canGoForward(); }
std::string WebViewComponent::getUrl() const { return view_ ? view_->url() : std::string(); }
std::string WebViewComponent::getUserAgent() const { return view_ ? view_->userAgent() : std::string(); }

void WebViewComponent::clearCookies() {
  if (view_) view_->clearCookies();
}

void WebViewComponent::dispose() {
  if (!view_) return;
  // The handlers go first, so an event raised while the view shuts down no longer reaches this
  // object. The null check above lets the destructor run after an explicit dispose.
  view_->setLocationChangingHandler({});
  view_->setLocationChangedHandler({});
  view_->setLoadCompleteHandler({});
  view_->setErrorHandler({});
  view_->dispose();
  view_.reset();
}

}  // namespace app
