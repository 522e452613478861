// The menu panel on the shipped chat screen: its pages, its close buttons and its single
// instance.

#include "app/view/male/menu_tab_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "chat_screen_fixture.h"

namespace {

using app::MenuTabAction;

struct MenuTabActionTest : ChatScreenFixture {
  int stops = 0;
  int diaPages = 0;
  std::unique_ptr<MenuTabAction> menu;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    menu = std::make_unique<MenuTabAction>(
        *main->find("view_mc"), app::MenuTabOutcomes{.stopView = [this] { ++stops; }, .viewDiaWeb = [this] { ++diaPages; }});
  }
  rt::display::Element& panel() { return el("menuTab"); }
};

TEST_F(MenuTabActionTest, OpensOnTheAskedPageOnTopOfTheChatScreen) {
  EXPECT_FALSE(menu->isView());
  EXPECT_FALSE(panel().shown());
  const std::pair<std::string_view, int> cases[] = {
      {MenuTabAction::TAB_MENU, 1}, {MenuTabAction::TAB_LOGOUT, 4}, {MenuTabAction::TAB_MIC, 1}};
  for (const auto& [kind, frame] : cases) {
    menu->addTab(kind);
    EXPECT_TRUE(menu->isView()) << kind;
    EXPECT_TRUE(panel().shown()) << kind;
    EXPECT_EQ(panel().currentFrame(), frame) << kind;
    EXPECT_EQ(main->find("view_mc")->children().back().get(), &panel()) << kind;
  }
}

TEST_F(MenuTabActionTest, LogoutEntryLeadsToTheConfirmationWhoseOkLeavesOnce) {
  menu->addTab(MenuTabAction::TAB_MENU);
  tap("menuTab.dia_bt");
  EXPECT_EQ(diaPages, 1);
  EXPECT_TRUE(menu->isView());
  tap("menuTab.logout_bt");
  EXPECT_EQ(panel().currentFrame(), 4);
  EXPECT_EQ(stops, 0);
  tap("menuTab.ok_bt");
  EXPECT_EQ(stops, 1);
}

TEST_F(MenuTabActionTest, CloseButtonsCloseWithoutLeaving) {
  const std::pair<std::string_view, const char*> cases[] = {{MenuTabAction::TAB_MENU, "menuTab.batu_bt"},
                                                            {MenuTabAction::TAB_LOGOUT, "menuTab.batu_bt"},
                                                            {MenuTabAction::TAB_LOGOUT, "menuTab.cancel_bt"}};
  for (const auto& [kind, button] : cases) {
    menu->addTab(kind);
    tap(button);
    EXPECT_FALSE(menu->isView()) << button;
    EXPECT_FALSE(panel().shown()) << button;
    EXPECT_EQ(el(button).currentFrame(), 1) << button;
  }
  EXPECT_EQ(stops, 0);
}

TEST_F(MenuTabActionTest, OnePanelAtMostAndAClosedOneTakesNoTap) {
  menu->addTab(MenuTabAction::TAB_MENU);
  menu->addTab(MenuTabAction::TAB_LOGOUT);
  const auto& children = main->find("view_mc")->children();
  EXPECT_EQ(std::count_if(children.begin(), children.end(), [](const auto& c) { return c->name() == "menuTab"; }), 1);
  menu->UnInitialize();
  EXPECT_FALSE(menu->isView());
  menu->UnInitialize();
  EXPECT_FALSE(menu->isView());
  tap("menuTab.ok_bt");
  EXPECT_EQ(stops, 0);
}

}  // namespace
