#pragma once
// Gateway and room constants shared by both roles: the owner code, the gateway's
// service prefixes, the logout status codes of the room protocol, and the texts shown
// when the media server refuses a connection.

#include <string>
#include <string_view>

namespace app {

struct PelmResources {
  static constexpr int OWNER_CODE = 16605;

  // Service prefixes; the full operation name is prefix + operation.
  static constexpr std::string_view flashWrapper = "jp.rivu.pelm.gateway.FlashWrapper.";
  static constexpr std::string_view roomWrapper = "jp.rivu.pelm.gateway.RoomWrapper.";
  static constexpr std::string_view dvrWrapper = "jp.rivu.pelm.gateway.DvrWrapper.";
  static constexpr std::string_view lumoraWrapper = "jp.rivu.pelm.gateway.LumoraWrapper.";

  // Logout status codes, carried by "logout" and "getout" (there is no 9, 11 or 12).
  static constexpr int ONLINE = 0;
  static constexpr int NORMAL = 1;
  static constexpr int POINT_OVER = 2;
  static constexpr int ABORT = 3;
  static constexpr int CHAT_END = 4;
  static constexpr int BAN = 5;
  static constexpr int SHOT_OUT = 6;
  static constexpr int SHUT_DOWN = 7;
  static constexpr int FCS_DISCONNECT = 8;
  static constexpr int ADMIN_OUT = 10;
  static constexpr int RESET_STREAM = 13;

  // The member's text for a connect refusal code; an unknown code is shown as it is.
  static std::string getMaleErrMsg(std::string_view code);
  // The performer's text for a connect refusal code; an unknown code shows "接続エラー".
  static std::string getFemaleErrMsg(std::string_view code);
};

}  // namespace app
