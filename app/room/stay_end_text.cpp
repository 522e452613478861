/*
 * Picks the closing text of a stay: a status without a case of its own gets the general logout
 * text, and the result of the refusal lookup is escaped as a whole.
 */
#include "app/room/stay_end_text.h"

#include "app/chat/string_util.h"
#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"

namespace app {

std::string stayEndText(int pendingStatus) {
  switch (pendingStatus) {
    case PelmResources::POINT_OVER: return std::string(MessageResources::MSG_LOGOUT_NO_POINT);
    case PelmResources::BAN: return std::string(MessageResources::MSG_LOGOUT_BANNED);
    case PelmResources::SHOT_OUT: return std::string(MessageResources::MSG_LOGOUT_2SHOT);
    default: return std::string(MessageResources::MSG_LOGOUT);
  }
}

std::string refusalEndText(std::string_view refusalCode) {
  return StringUtil::escape(PelmResources::getMaleErrMsg(refusalCode));
}

}  // namespace app
