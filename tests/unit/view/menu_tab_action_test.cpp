// The menu panel on the shipped chat screen: its pages, its close buttons and its single
// instance.

#include "app/view/male/menu_tab_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chat_screen_fixture.h"

namespace {

using app::MenuTabAction;

// The outcomes write back into devices as the real stay would, so the page the menu shows next
// reflects what an earlier tap set. calls keeps the order of those writes. menu is declared last
// and so is destroyed first, while the counters and devices its callbacks reach through this are
// still alive.
struct MenuTabActionTest : ChatScreenFixture {
  int stops = 0;
  int diaPages = 0;
  int otherPanelsClosed = 0;
  // The starting levels fix the bar positions the tests expect: a slider is 170 units long for 100
  // levels, so level 30 puts the bar at 30 * 1.7 = 51 and level 50 puts it at 85.
  app::OwnDevices devices{.micOn = false, .micVolume = 30, .cameraOn = false, .performerVolume = 50};
  std::vector<std::string> calls;  // what reached the stay, "mic:1", "micVolume:50", ...
  // Activity runs from 0 to 100, and a negative value means there is no microphone to read.
  double activity = -1;
  std::unique_ptr<MenuTabAction> menu;

  void SetUp() override {
    // The base set-up has to come first, because the menu's constructor arguments dereference main
    // and its view_mc.
    ChatScreenFixture::SetUp();
    menu = std::make_unique<MenuTabAction>(
        loop, *main->find("view_mc"),
        app::MenuTabOutcomes{.stopView = [this] { ++stops; },
                             .viewDiaWeb = [this] { ++diaPages; },
                             .closeOtherPanels = [this] { ++otherPanelsClosed; },
                             .devices = [this] { return devices; },
                             .setMicOn = [this](bool on) { devices.micOn = on, calls.push_back(on ? "mic:1" : "mic:0"); },
                             .setMicVolume =
                                 [this](int v) { devices.micVolume = v, calls.push_back("micVolume:" + std::to_string(v)); },
                             .setVolume =
                                 [this](int v) { devices.performerVolume = v, calls.push_back("volume:" + std::to_string(v)); },
                             .setCameraOn =
                                 [this](bool on) { devices.cameraOn = on, calls.push_back(on ? "camera:1" : "camera:0"); },
                             .micActivity = [this] { return activity; }});
  }
  rt::display::Element& panel() { return el("menuTab"); }
  // A point on a slider's track, in the slider's own units (0 to 170).
  rt::display::Point onTrack(const std::string& meter, double x) { return el("menuTab." + meter).localToGlobal({x, -8}); }
};

// The panel is not closed between the cases, so this also covers changing the page of an open
// panel. Both microphone kinds land on page 3; they differ only in the buttons shown there.
TEST_F(MenuTabActionTest, OpensOnTheAskedPageOnTopOfTheChatScreen) {
  EXPECT_FALSE(menu->isView());
  EXPECT_FALSE(panel().shown());
  const std::pair<std::string_view, int> cases[] = {{MenuTabAction::TAB_MENU, 1},
                                                    {MenuTabAction::TAB_LOGOUT, 4},
                                                    {MenuTabAction::TAB_MIC, 3},
                                                    {MenuTabAction::TAB_MIC2, 3},
                                                    {MenuTabAction::TAB_CAMERA, 2}};
  for (const auto& [kind, frame] : cases) {
    menu->addTab(kind);
    EXPECT_TRUE(menu->isView()) << kind;
    EXPECT_TRUE(panel().shown()) << kind;
    EXPECT_EQ(panel().currentFrame(), frame) << kind;
    // The last child is drawn on top, so the panel must be moved to the end of the list on each
    // call.
    EXPECT_EQ(main->find("view_mc")->children().back().get(), &panel()) << kind;
  }
  // One call for each of the five addTab calls, including those that found the panel already open.
  EXPECT_EQ(otherPanelsClosed, 5);
}

TEST_F(MenuTabActionTest, MenuRowsLeadToTheCameraAndMicrophonePages) {
  menu->addTab(MenuTabAction::TAB_MENU);
  tap("menuTab.mic_bt");
  EXPECT_EQ(panel().currentFrame(), 3);
  // Reached from the menu, the microphone page offers the way on to the camera and hides close_bt.
  // Opened as TAB_MIC2 it does the reverse.
  EXPECT_TRUE(el("menuTab.camera_bt").shown());
  EXPECT_FALSE(el("menuTab.close_bt").shown());
  tap("menuTab.camera_bt");
  EXPECT_EQ(panel().currentFrame(), 2);
  // The camera switch shows frame 1 for off and 2 for on, while the microphone and sound switches
  // use 1 for on and 2 for off.
  EXPECT_EQ(el("menuTab.cameraOnOff_bt").currentFrame(), 1);
}

TEST_F(MenuTabActionTest, MicrophonePageShowsTheLevelsAndItsGuideFormClosesWithCloseBt) {
  devices.micOn = true;
  menu->addTab(MenuTabAction::TAB_MIC2);
  EXPECT_DOUBLE_EQ(el("menuTab.micMeter_mc.bar").x(), 51);
  EXPECT_DOUBLE_EQ(el("menuTab.micMeter_Per_mc.bar").x(), 85);
  // The performer's inner meter shows the set level as a fraction: 50 of 100 gives a scale of 0.5.
  EXPECT_DOUBLE_EQ(el("menuTab.micMeter_Per_mc.meter_mc.volume_mc").scaleX(), 0.5);
  EXPECT_EQ(el("menuTab.micOnOff_bt").currentFrame(), 1);
  EXPECT_EQ(el("menuTab.micOnOff_Per_bt").currentFrame(), 1);
  EXPECT_FALSE(el("menuTab.camera_bt").shown());
  ASSERT_TRUE(el("menuTab.close_bt").shown());
  tap("menuTab.close_bt");
  EXPECT_FALSE(menu->isView());
}

// The value is the position divided by 1.7 and held within 0 to 100: 51 gives 30, and -10 gives 0.
TEST_F(MenuTabActionTest, DraggedBarsGiveTheirValueWhereTheyAreLetGo) {
  // Where the finger lets go on the track, in track units: the far right, beyond the left
  // end, the middle.
  const std::pair<double, int> cases[] = {{170, 100}, {-10, 0}, {85, 50}, {51, 30}};
  for (const auto& [x, value] : cases) {
    // Cleared before the page opens, so the exact comparison below also proves that neither
    // opening the page nor moving the bar reports a level. Only letting go does.
    calls.clear();
    menu->addTab(MenuTabAction::TAB_MIC);
    down(centreOf(el("menuTab.micMeter_Per_mc.bar")));
    move(onTrack("micMeter_Per_mc", x));
    // The performer's meter follows the bar while it moves.
    EXPECT_DOUBLE_EQ(el("menuTab.micMeter_Per_mc.meter_mc.volume_mc").scaleX(), value / 100.0) << x;
    up(onTrack("micMeter_Per_mc", x));
    EXPECT_EQ(calls, std::vector<std::string>{"volume:" + std::to_string(value)}) << x;

    calls.clear();
    down(centreOf(el("menuTab.micMeter_mc.bar")));
    // Released anywhere: over the chat's comment box, level with the point on the track.
    up({onTrack("micMeter_mc", x).x, 1000});
    // Letting go of the microphone's bar switches the microphone on before it sets the level, in
    // each case, even when the level is 0 or the microphone is already on. The performer's bar
    // reports the level alone.
    EXPECT_EQ(calls, (std::vector<std::string>{"mic:1", "micVolume:" + std::to_string(value)})) << x;
    EXPECT_EQ(el("menuTab.micOnOff_bt").currentFrame(), 1);
  }
}

// The bar stays exactly where the finger was and is not snapped to a whole level: at 160 the value
// is 160 / 1.7 = 94.1, reported as 94, while the bar remains at 160 and not at 159.8.
TEST_F(MenuTabActionTest, ATapOnTheTrackPutsTheBarThere) {
  menu->addTab(MenuTabAction::TAB_MIC);
  const std::pair<double, int> cases[] = {{17, 10}, {85, 50}, {160, 94}};
  for (const auto& [x, value] : cases) {
    calls.clear();
    const auto p = onTrack("micMeter_Per_mc", x);
    down(p);
    up(p);
    EXPECT_EQ(calls, std::vector<std::string>{"volume:" + std::to_string(value)}) << x;
    EXPECT_NEAR(el("menuTab.micMeter_Per_mc.bar").x(), x, 1e-9);
    EXPECT_DOUBLE_EQ(el("menuTab.micMeter_Per_mc.meter_mc.volume_mc").scaleX(), value / 100.0);
  }
  // 1.7 * 29 is not exact in floating point, so a plain truncation of the quotient could give 28.
  // A bar placed for a level must read back as that same level.
  EXPECT_EQ(MenuTabAction::sliderValue(1.7 * 29), 29);
}

TEST_F(MenuTabActionTest, SwitchesOffSetTheLevelToZeroAndOnAgainLeaveItThere) {
  devices.micOn = true;
  menu->addTab(MenuTabAction::TAB_MIC);
  tap("menuTab.micOnOff_bt");
  // The switch goes off before the level drops, and the bar follows to 0.
  EXPECT_EQ(calls, (std::vector<std::string>{"mic:0", "micVolume:0"}));
  EXPECT_EQ(el("menuTab.micOnOff_bt").currentFrame(), 2);
  EXPECT_DOUBLE_EQ(el("menuTab.micMeter_mc.bar").x(), 0);
  tap("menuTab.micOnOff_Per_bt");
  EXPECT_EQ(el("menuTab.micOnOff_Per_bt").currentFrame(), 2);
  // Whether the performer is heard is kept by the menu itself; devices carries only her level.
  EXPECT_FALSE(menu->performerSoundOn());
  EXPECT_DOUBLE_EQ(el("menuTab.micMeter_Per_mc.meter_mc.volume_mc").scaleX(), 0);
  calls.clear();
  tap("menuTab.micOnOff_bt");
  tap("menuTab.micOnOff_Per_bt");
  // Switching on again restores no earlier level. The single entry shows that the microphone sends
  // no volume and that the performer's switch reports nothing at all.
  EXPECT_EQ(calls, std::vector<std::string>{"mic:1"});
  EXPECT_EQ(devices.performerVolume, 0);
  EXPECT_EQ(el("menuTab.micOnOff_Per_bt").currentFrame(), 1);
  // The switch outlives the panel.
  menu->remove();
  menu->addTab(MenuTabAction::TAB_MIC);
  // The level is still 0 here, so the switch must not be worked out from the level when the page
  // is built again.
  EXPECT_EQ(el("menuTab.micOnOff_Per_bt").currentFrame(), 1);
}

// The tap closes the panel, so the new state is only seen on the next opening, when the page reads
// devices.cameraOn again and shows frame 2.
TEST_F(MenuTabActionTest, TheCameraSwitchTurnsTheCameraAndClosesThePanel) {
  menu->addTab(MenuTabAction::TAB_CAMERA);
  tap("menuTab.cameraOnOff_bt");
  EXPECT_EQ(calls, std::vector<std::string>{"camera:1"});
  EXPECT_FALSE(menu->isView());
  menu->addTab(MenuTabAction::TAB_CAMERA);
  EXPECT_EQ(el("menuTab.cameraOnOff_bt").currentFrame(), 2);
  tap("menuTab.cameraOnOff_bt");
  EXPECT_EQ(calls, (std::vector<std::string>{"camera:1", "camera:0"}));
}

TEST_F(MenuTabActionTest, TheInputMeterFollowsTheMicrophoneEvery100MsWhileThePageShows) {
  activity = 40;
  menu->addTab(MenuTabAction::TAB_MIC);
  auto& meter = el("menuTab.micMeter_mc.meter_mc.volume_mc");
  // Opening the page takes no sample; the first one comes after a full 100 ms, when activity 40
  // becomes a scale of 0.4.
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0);
  loop.advance(100);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0.4);
  // No microphone at hand: the meter stays still.
  activity = -1;
  loop.advance(100);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0.4);
  activity = 70;
  // Removing the panel must stop the timer. Were it still running, the 1000 ms below would bring
  // the meter to 0.7. The meter element is read after the removal, so it has to stay in the
  // design.
  menu->remove();
  loop.advance(1000);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0.4);
}

TEST_F(MenuTabActionTest, LogoutEntryLeadsToTheConfirmationWhoseOkLeavesOnce) {
  menu->addTab(MenuTabAction::TAB_MENU);
  tap("menuTab.dia_bt");
  EXPECT_EQ(diaPages, 1);
  // The dia page opens beside the panel, which stays up, so the logout row can be tapped next.
  EXPECT_TRUE(menu->isView());
  tap("menuTab.logout_bt");
  EXPECT_EQ(panel().currentFrame(), 4);
  // The logout row only turns to the confirmation page; the stay is stopped by ok_bt alone.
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
    // The button's own frame must be back at 1 although its panel closed during the tap, or it
    // would look wrong when the panel is next opened.
    EXPECT_EQ(el(button).currentFrame(), 1) << button;
  }
  EXPECT_EQ(stops, 0);
}

TEST_F(MenuTabActionTest, OnePanelAtMostAndAClosedOneTakesNoTap) {
  menu->addTab(MenuTabAction::TAB_MENU);
  menu->addTab(MenuTabAction::TAB_LOGOUT);
  const auto& children = main->find("view_mc")->children();
  EXPECT_EQ(std::count_if(children.begin(), children.end(), [](const auto& c) { return c->name() == "menuTab"; }), 1);
  // Closing twice must be harmless, since the second call finds no open panel.
  menu->UnInitialize();
  EXPECT_FALSE(menu->isView());
  menu->UnInitialize();
  EXPECT_FALSE(menu->isView());
  // The button's element can still be found after the close, so the tap really is aimed at where
  // it lies, and it must not reach stopView.
  tap("menuTab.ok_bt");
  EXPECT_EQ(stops, 0);
}

}  // namespace
