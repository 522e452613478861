// The sound dialog on the shipped design: the knobs and meters it opens with, taps on the
// tracks, drags of the knobs, the two switches and the microphone's meter.

#include <gtest/gtest.h>

#include "app/view/performer/performer_panels.h"
#include "performer_view_fixture.h"

namespace {

using app::performer::SoundAction;

// An open dialog is held behind static functions, so it is closed here while the view and the loop
// it works with still exist.
struct SoundActionTest : PerformerViewFixture {
  void TearDown() override {
    app::performer::closePerformerDialogs();
    loop.runPending();
  }
  // Opens the dialog, or returns the one already open.
  SoundAction& open() {
    auto* dialog = SoundAction::getInstance(host, controls);
    EXPECT_NE(dialog, nullptr);
    return *dialog;
  }
  rt::display::Element& part(SoundAction& d, const std::string& path) { return el(d.panel(), path); }
};

TEST_F(SoundActionTest, KnobPositionsReadBackAsTheirLevels) {
  // The track is 170 units long for 100 levels, so one level is 1.7 units. That product is often
  // inexact in binary, and each level must still read back as itself, not as one less.
  for (int level = 0; level <= 100; ++level) EXPECT_EQ(SoundAction::levelAt(1.7 * level), level) << level;
  // Between two levels the lower one counts: 84.9 / 1.7 is about 49.9 and gives 49.
  EXPECT_EQ(SoundAction::levelAt(84.9), 49);
  // Positions beyond the ends give the nearest end, 0 or 100.
  EXPECT_EQ(SoundAction::levelAt(-5), 0);
  EXPECT_EQ(SoundAction::levelAt(200), 100);
}

TEST_F(SoundActionTest, OpensWithTheStaysLevels) {
  auto& d = open();
  EXPECT_TRUE(d.panel().shown());
  // The microphone opens at level 100, 1.7 * 100 = 170, and the partner at 50, which is 85.
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.bar").x(), 170);
  EXPECT_EQ(part(d, "micOnOff_bt").currentFrame(), 1);
  // The two meters differ: hers shows what the microphone picks up, nothing so far, while the
  // partner's shows his volume, 0.5 for level 50.
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.meter_mc").scaleX(), 0);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.bar").x(), 85);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.meter_mc").scaleX(), 0.5);
  EXPECT_EQ(part(d, "micOnOff_Per_bt").currentFrame(), 1);
  EXPECT_EQ(SoundAction::getInstance(host, controls), &d);
  auto panel = d.panel().shared_from_this();  // the dialog goes once closed
  tap(*panel, "batu_bt");
  EXPECT_FALSE(SoundAction::isView());
  EXPECT_FALSE(panel->shown());
}

TEST_F(SoundActionTest, ATapOnATrackSetsTheLevelFromItsRightEnd) {
  // Switched off first, to show that a tap on the track also switches the microphone on.
  controls.micOn = false;
  auto& d = open();
  tapLocal(part(d, "micMeter_mc.click_mc"), {85, 0});
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.bar").x(), 85);
  EXPECT_EQ(controls.gain, 50);
  EXPECT_EQ(controls.micLevel, 50);
  EXPECT_TRUE(controls.micOn);
  EXPECT_EQ(part(d, "micOnOff_bt").currentFrame(), 1);

  controls.partnerOn = false;
  // The click area counts from the right: 34 puts the knob at 170 - 34 = 136, and 136 / 1.7 = 80.
  // The tap at 85 above is the middle and reads the same from both ends.
  tapLocal(part(d, "micMeter_Per_mc.click_mc"), {34, 0});
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.bar").x(), 136);
  EXPECT_EQ(controls.volumes, std::vector<int>{80});
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.meter_mc").scaleX(), 0.8);
  EXPECT_TRUE(controls.partnerOn);
}

TEST_F(SoundActionTest, DraggingAKnobEndsWhereverTheFingerLifts) {
  auto& d = open();
  auto& slider = part(d, "micMeter_mc");
  controls.mic.activity = 30;
  down(centreOf(part(d, "micMeter_mc.bar")));
  controls.mic.activity = 90;  // the meter rests while the knob moves
  move(slider.localToGlobal({100, 40}));
  // Long enough for several meter updates, yet the meter keeps the 0 it had when the knob was
  // taken.
  loop.advance(200);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.meter_mc").scaleX(), 0);
  // Only the sideways position counts. The knob stays with the finger outside the slider, and 60 /
  // 1.7 = 35.3 gives level 35.
  up(slider.localToGlobal({60, 400}));  // far off the slider, below the dialog
  // The position has gone to stage coordinates and back, so a tiny rounding error is allowed.
  EXPECT_NEAR(part(d, "micMeter_mc.bar").x(), 60, 1e-9);
  EXPECT_EQ(controls.micLevel, 35);
  EXPECT_EQ(controls.gain, 35);
  // With the knob released the meter follows the microphone again, 90 of 100.
  loop.advance(100);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.meter_mc").scaleX(), 0.9);

  // The partner's meter follows his knob while it moves; a drag stops at the track's ends.
  auto& partner = part(d, "micMeter_Per_mc");
  down(centreOf(part(d, "micMeter_Per_mc.bar")));
  // 119 of 170 units is 0.7. The meter moves along at once, but the volume is reported only when
  // the finger lifts.
  move(partner.localToGlobal({119, 0}));
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.meter_mc").scaleX(), 0.7);
  EXPECT_TRUE(controls.volumes.empty());
  // 400 lies past the end, so the knob stops at 170 and one single volume of 100 is reported.
  up(partner.localToGlobal({400, 0}));
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.bar").x(), 170);
  EXPECT_EQ(controls.volumes, std::vector<int>{100});
}

TEST_F(SoundActionTest, SwitchingTheMicrophoneOffKeepsItsLevelForTheNextOpening) {
  auto& d = open();
  tap(d.panel(), "micOnOff_bt");
  EXPECT_FALSE(controls.micOn);
  // Off sets the gain to 0 but leaves the stored level at 100, so the two values part here.
  EXPECT_EQ(controls.gain, 0);
  EXPECT_EQ(controls.micLevel, 100);
  EXPECT_EQ(part(d, "micOnOff_bt").currentFrame(), 2);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_mc.bar").x(), 0);
  SoundAction::UnInitialize();
  loop.runPending();

  auto& again = open();
  // The off state decides how the dialog opens: knob at 0 and frame 2, although the stored level
  // was left at 100.
  EXPECT_DOUBLE_EQ(part(again, "micMeter_mc.bar").x(), 0);
  EXPECT_EQ(part(again, "micOnOff_bt").currentFrame(), 2);
  tap(again.panel(), "micOnOff_bt");
  EXPECT_TRUE(controls.micOn);
  EXPECT_EQ(part(again, "micOnOff_bt").currentFrame(), 1);
  EXPECT_EQ(controls.gain, 0);  // on again shows the look only
}

TEST_F(SoundActionTest, SwitchingThePartnerOffSilencesHim) {
  auto& d = open();
  tap(d.panel(), "micOnOff_Per_bt");
  EXPECT_FALSE(controls.partnerOn);
  EXPECT_EQ(controls.volumes, std::vector<int>{0});
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.bar").x(), 0);
  EXPECT_DOUBLE_EQ(part(d, "micMeter_Per_mc.meter_mc").scaleX(), 0);
  EXPECT_EQ(part(d, "micOnOff_Per_bt").currentFrame(), 2);
  tap(d.panel(), "micOnOff_Per_bt");
  EXPECT_TRUE(controls.partnerOn);
  EXPECT_EQ(part(d, "micOnOff_Per_bt").currentFrame(), 1);
  // Switching him on again reports no volume: the list still holds only the 0 from switching off.
  EXPECT_EQ(controls.volumes, std::vector<int>{0});
}

TEST_F(SoundActionTest, TheMicrophoneMeterFollowsItsActivityWhileOpen) {
  auto& d = open();
  auto kept = part(d, "micMeter_mc.meter_mc").shared_from_this();  // the dialog goes once closed
  auto& meter = *kept;
  controls.mic.activity = 40;
  loop.advance(50);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0.4);
  // A negative activity must show as an empty meter, not as a negative scale.
  controls.mic.activity = -1;  // nothing captured
  loop.advance(50);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0);
  controls.hasMicrophone = false;
  // Without a microphone the activity is not shown, even when it has a value.
  controls.mic.activity = 70;
  loop.advance(50);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0);
  // The microphone is back with an activity of 70, so a meter still running after the close would
  // rise to 0.7. Staying at 0 shows that the updates have ended.
  controls.hasMicrophone = true;
  SoundAction::UnInitialize();
  loop.advance(200);
  EXPECT_DOUBLE_EQ(meter.scaleX(), 0);
}

}  // namespace
