// The back key on the member's chat screen: open panels close in order, else the logout
// confirmation; nothing in landscape.

#include "app/view/male/member_back_key.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "app/view/keyboard_handler.h"
#include "chat_screen_fixture.h"

namespace {

// Checks which panels the member's back key closes, and in what order, by sending the key through
// the keyboard handler to memberChatBackKey with recording hooks. Each row gives the panels open
// at the start, the orientation and the exact list of hook calls expected. The panels are plain
// names in a set, so no real panel is needed.
struct BackCase {
  const char* name;
  std::vector<std::string> open;
  bool portrait;
  std::vector<std::string> expected;
  friend void PrintTo(const BackCase& c, std::ostream* os) { *os << c.name; }
};
class MemberBackKey : public ChatScreenFixture, public ::testing::WithParamInterface<BackCase> {};

TEST_P(MemberBackKey, ClosesOpenPanelsInOrderOrAsksToLogOut) {
  const auto& c = GetParam();
  // The transparent comparator lets count look up a string_view directly; erase below is given a
  // std::string.
  std::set<std::string, std::less<>> open(c.open.begin(), c.open.end());
  std::vector<std::string> seen;
  const app::ChatPanelHooks panels{
      .isView = [&](std::string_view p) { return open.count(p) > 0; },
      .close =
          [&](std::string_view p) {
            seen.push_back("close:" + std::string(p));
            // A closed panel must stop answering isView, as a real one would.
            open.erase(std::string(p));
          },
      .closeDiaWeb = [&] { seen.push_back("closeDia"); },
      .openLogoutConfirmation = [&] { seen.push_back("logout?"); }};
  app::KeyboardHandler keys(stage, {.webBack = [] { return false; },
                                    .currentScreen = [this] { return main->currentFrame(); },
                                    .performerBack = {},
                                    .memberBack = [&] { app::memberChatBackKey(*main->find("view_mc"), panels); }});
  // The visible header is what tells the back key that the screen is in portrait.
  el("header_mc").setVisible(c.portrait);
  int unhandled = 0;
  stage.onUnhandledBack = [&] { ++unhandled; };
  key(rt::display::Key::Back);
  EXPECT_EQ(seen, c.expected);
  EXPECT_EQ(unhandled, 0);  // always consumed
}

// The open names are listed out of order on purpose of the check: {"template", "menu"} must still
// close menu first. In portrait closeDia comes first in every row, and "logout?" follows only
// where no panel was open.
INSTANTIATE_TEST_SUITE_P(
    Table, MemberBackKey,
    ::testing::Values(BackCase{"NoneOpenAsksToLogOut", {}, true, {"closeDia", "logout?"}},
                      BackCase{"TemplateAndMenuCloseInOrder",
                               {"template", "menu"},
                               true,
                               {"closeDia", "close:menu", "close:template"}},
                      BackCase{"EveryPanel",
                               {"report", "shot", "present", "point", "menu", "template"},
                               true,
                               {"closeDia", "close:menu", "close:point", "close:present", "close:shot", "close:template",
                                "close:report"}},
                      BackCase{"LandscapeDoesNothing", {"menu"}, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
