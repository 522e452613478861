#pragma once
// The diamond page: a second, plain platform web view over the member's chat screen. It logs
// the member in on the service's site and forwards to the performer's diamond page; it is
// placed at its rectangle only once a page has finished loading (so nothing shows before
// the first page is there), and a navigation to an address holding "close_dia" closes it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "app/platform/deployment_settings.h"
#include "runtime/core/event_loop.h"
#include "runtime/web/web_view.h"

namespace app::web {

class DiaWebView {
 public:
  static constexpr std::string_view URL_DIA_DETAIL = "/performer/profile/apply_diamondtest0822.html?performerCode=${code}";
  static constexpr std::string_view URL_DIA_LOGIN = "/account/login_member.html?id=${id}&pass=${pass}&url=${url}";
  static constexpr std::string_view CLOSE_SIGNAL = "close_dia";

  // `factory`, `loop` and `settings` must outlive the view.
  DiaWebView(rt::web::WebViewFactory& factory, rt::EventLoop& loop, const DeploymentSettings& settings,
             rt::display::Rect rect);
  ~DiaWebView();
  DiaWebView(const DiaWebView&) = delete;
  DiaWebView& operator=(const DiaWebView&) = delete;

  // Opens the login address for the member `id` with `password`, forwarding to the
  // diamond page of `performerCode`.
  void display(std::string_view id, std::string_view password, std::int64_t performerCode);
  // Once only: takes the view off the screen and releases it (on the loop's next turn,
  // since it may be called from inside one of the view's own events).
  void dispose();
  bool disposed() const { return disposed_; }

  // The two addresses for these values, the id and password percent-encoded.
  std::string detailAddress(std::int64_t performerCode) const;
  std::string loginAddress(std::string_view id, std::string_view password, std::int64_t performerCode) const;

 private:
  bool onChanging(const std::string& address);
  bool onComplete();

  rt::EventLoop& loop_;
  const DeploymentSettings& settings_;
  rt::display::Rect rect_;
  std::unique_ptr<rt::web::WebView> view_;
  bool disposed_ = false;
};

}  // namespace app::web
