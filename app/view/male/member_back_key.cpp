/*
 * Handles a back press in the member's chat: one press closes each open panel in the list, and the
 * logout confirmation opens only if none was open.
 */
#include "app/view/male/member_back_key.h"

namespace app {

void memberChatBackKey(const rt::display::Element& view, const ChatPanelHooks& panels) {
  const auto* header = view.find("header_mc");
  if (!header || !header->visible()) return;
  if (panels.closeDiaWeb) panels.closeDiaWeb();
  bool closed = false;
  for (std::string_view panel : CHAT_PANEL_ORDER)
    if (panels.isView && panels.isView(panel)) {
      if (panels.close) panels.close(panel);
      closed = true;
    }
  if (!closed && panels.openLogoutConfirmation) panels.openLogoutConfirmation();
}

}  // namespace app
