#pragma once
// The member's pop-up panels as the chat screen's layout and back key see them: whether
// one is open (its single instance exists, also while hidden) and closing it. The panels
// themselves are built elsewhere; these hooks reach them by name.

#include <array>
#include <functional>
#include <string_view>

#include "app/view/male/member_chat_actions.h"

namespace app {

struct ChatPanelHooks {
  std::function<bool(std::string_view panel)> isView;
  // The two-person panel only hides while a two-shot is established.
  std::function<void(std::string_view panel)> close;
  std::function<void()> closeDiaWeb;
  // The menu panel on its logout confirmation page.
  std::function<void()> openLogoutConfirmation;
};

// The order in which the panels are tested and closed: menu, point, present, two-person
// ("shot", which also holds the party page), template, report.
inline constexpr std::array<std::string_view, 6> CHAT_PANEL_ORDER = {
    chat_panel::MENU, chat_panel::POINT, chat_panel::PRESENT, chat_panel::SHOT, chat_panel::TEMPLATE, chat_panel::REPORT};

}  // namespace app
