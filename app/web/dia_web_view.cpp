/*
 * Drives one web view from hidden creation to a single disposal. display() starts a load, the
 * load-complete handler moves the view into place, and the location handler watches for the close
 * signal. disposed_ guards these steps: while it is false, view_ is not null. Once disposed, the
 * object cannot be reopened, and a later display() does nothing.
 */
#include "app/web/dia_web_view.h"

#include "app/utils/external_logger.h"
#include "app/web/page_address.h"
#include "app/web/service_hosts.h"
#include "runtime/text/percent_coding.h"

namespace app::web {
namespace {

// Replaces the first occurrence only; a text without the placeholder comes back unchanged.
std::string replaced(std::string text, std::string_view placeholder, std::string_view value) {
  const auto at = text.find(placeholder);
  if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  return text;
}

// Off the screen until a page is there (an x beyond any stage keeps it out of sight).
constexpr double kOffScreen = 4096;

}  // namespace

DiaWebView::DiaWebView(rt::web::WebViewFactory& factory, rt::EventLoop& loop, const DeploymentSettings& settings,
                       rt::display::Rect rect)
    : loop_(loop), settings_(settings), rect_(rect) {
  // Only x moves, so the page is laid out at its final size: a rectangle at x 20 starts at 4116.
  rt::display::Rect hidden = rect;
  hidden.x += kOffScreen;
  view_ = factory.create(hidden, {});
  // A failed creation counts as already disposed, so later calls return before touching the null
  // view.
  if (!view_) {
    disposed_ = true;
    return;
  }
  view_->setLocationChangingHandler([this](const std::string& address) { return onChanging(address); });
  view_->setLoadCompleteHandler([this](const std::string&) { return onComplete(); });
}

DiaWebView::~DiaWebView() {
  // view_ is null here if dispose() has run, as ownership was moved out.
  if (view_) view_->dispose();
}

std::string DiaWebView::detailAddress(std::int64_t performerCode) const {
  return addressOn(settings_.webHost, replaced(std::string(URL_DIA_DETAIL), "${code}", std::to_string(performerCode)));
}

std::string DiaWebView::loginAddress(std::string_view id, std::string_view password, std::int64_t performerCode) const {
  std::string path(URL_DIA_LOGIN);
  // Encoding also protects the later replacements: an id holding "${pass}" becomes %24%7Bpass%7D
  // and is not matched.
  path = replaced(path, "${id}", encodeQueryValue(id));
  path = replaced(path, "${pass}", encodeQueryValue(password));
  // The nested address must stay one value: its "?performerCode=7" travels as
  // "%3FperformerCode%3D7".
  path = replaced(path, "${url}", rt::text::percentEncode(detailAddress(performerCode), rt::text::PercentSet::Escape));
  return addressOn(settings_.webHost, path);
}

void DiaWebView::display(std::string_view id, std::string_view password, std::int64_t performerCode) {
  if (disposed_) return;
  // Credentials travel only to the service's own HTTPS site.
  if (!httpsOrigin(settings_.webHost)) {
    ExternalLogger::warn("diamond page: the web host is not HTTPS; the login is not sent");
    view_->load(detailAddress(performerCode));
    return;
  }
  view_->load(loginAddress(id, password, performerCode));
}

bool DiaWebView::onChanging(const std::string& address) {
  if (address.find(CLOSE_SIGNAL) == std::string::npos) return true;
  dispose();
  return false;
}

bool DiaWebView::onComplete() {
  if (!disposed_) view_->setViewport(rect_);
  return true;
}

void DiaWebView::dispose() {
  if (disposed_) return;
  disposed_ = true;
  // The shared pointer keeps the closure copyable, which a captured unique_ptr would not.
  view_->dispose();
  // Destroyed on the next turn: this may run inside the view's own navigation event.
  loop_.post([view = std::shared_ptr<rt::web::WebView>(std::move(view_))] {});
}

}  // namespace app::web
