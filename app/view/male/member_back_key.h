#pragma once
// The back key on the member's chat screen. Only in portrait (header_mc visible): the
// diamond page closes, then every open panel closes, tested in CHAT_PANEL_ORDER; when
// none was open the menu panel opens on its logout confirmation. In landscape nothing
// happens. The key handler has already consumed the key.

#include "app/view/male/chat_panels.h"
#include "runtime/display/element.h"

namespace app {

// `view` is view_mc.
void memberChatBackKey(const rt::display::Element& view, const ChatPanelHooks& panels);

}  // namespace app
