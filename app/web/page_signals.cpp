/*
 * Sorts a page address into one signal by searching it for marker texts that the lookup supplies
 * by key. The tests run in a fixed order and the first hit wins, so an address holding several
 * markers gives the earliest signal.
 */
#include "app/web/page_signals.h"

#include "app/startup/url_manager.h"

namespace app::web {

bool containsKey(std::string_view address, const URLLookup& urls, std::string_view key) {
  if (!urls) return false;
  const auto value = urls(key);
  // An empty value is inside every address.
  return value && !value->empty() && address.find(*value) != std::string_view::npos;
}

PageSignal matchPageSignal(std::string_view address, const URLLookup& urls, std::string_view urlType) {
  using U = URLManager;
  auto has = [&](std::string_view key) { return containsKey(address, urls, key); };
  if (has(U::notify_chatLoginPer) || has(U::notify_chatLoginMem)) return PageSignal::ChatLogin;
  // One part alone is not enough and falls through to the later tests.
  if (has(U::notify_chatLoginNiraPerPart1) && has(U::notify_chatLoginNiraPerPart2))
    return PageSignal::NiraPerformerChatLogin;
  if (has(U::notify_buyPoint)) return PageSignal::BuyPoint;
  if (has(U::notify_uploadImg)) return PageSignal::UploadImage;
  if (has(U::notify_loginMem)) return PageSignal::MemberLogin;
  if (has(U::notify_loginPer)) return PageSignal::PerformerLogin;
  // The performer's marker counts only for the old URL type, the member's for any.
  if ((urlType == U::URLTYPE_OLD && has(U::notify_logoutPer)) || has(U::notify_logoutMem)) return PageSignal::Logout;
  return PageSignal::None;
}

}  // namespace app::web
