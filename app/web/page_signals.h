#pragma once
// The signals by which a page hands control to the app: an address the web view is about
// to open that contains a URL-set value. The rules are tried in order and the first match
// wins; a key missing from the URL set, or with an empty value, never matches.

#include <string_view>

#include "app/web/service_hosts.h"

namespace app::web {

enum class PageSignal {
  ChatLogin,              // 1: notify_chatLoginPer or notify_chatLoginMem
  NiraPerformerChatLogin, // 2: both parts of notify_chatLoginNiraPer
  BuyPoint,               // 3: notify_buyPoint
  UploadImage,            // 4: notify_uploadImg
  MemberLogin,            // 5: notify_loginMem
  PerformerLogin,         // 6: notify_loginPer
  Logout,                 // 7: notify_logoutMem, or notify_logoutPer on the "tavi" site
  None,                   // 8: an ordinary page
};

// The address contains the URL-set value of `key` (never for a missing or empty value).
bool containsKey(std::string_view address, const URLLookup& urls, std::string_view key);

// The signal `address` carries, for a site of URL type `urlType` ("nira" or "tavi").
PageSignal matchPageSignal(std::string_view address, const URLLookup& urls, std::string_view urlType);

}  // namespace app::web
