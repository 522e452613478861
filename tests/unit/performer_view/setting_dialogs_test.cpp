// The camera quality and privacy filter dialogs on the shipped design: the selected look,
// a pick, a release elsewhere on the panel, and one panel at most.

#include <gtest/gtest.h>

#include <algorithm>

#include "app/view/performer/performer_panels.h"
#include "performer_view_fixture.h"

namespace {

using app::performer::CamQuality;
using app::performer::ConfigDialogAction;
using app::performer::FilterDialogAction;
using app::performer::MemberFilter;

// The dialogs are held behind static functions, so one left open would reach into the next test.
// They are closed while this test's view and loop still exist.
struct SettingDialogsTest : PerformerViewFixture {
  void TearDown() override {
    app::performer::closePerformerDialogs();
    loop.runPending();
  }
  // Counts the view's direct children of that name, which shows whether a second opening added a
  // second panel.
  int panelsNamed(const std::string& name) {
    return static_cast<int>(std::count_if(view->children().begin(), view->children().end(),
                                          [&](const auto& c) { return c->name() == name; }));
  }
};

TEST_F(SettingDialogsTest, QualityDialogShowsTheCurrentLevelAndPicksAnother) {
  const std::pair<const char*, CamQuality> levels[] = {{"wifi_bt", CamQuality::GT},
                                                       {"high_bt", CamQuality::HIGH},
                                                       {"normal_bt", CamQuality::MID},
                                                       {"low_bt", CamQuality::LOW}};
  for (const auto& [button, level] : levels) {
    // Set again for each pass, so that HIGH is the level marked on opening whatever was picked
    // before.
    controls.quality = CamQuality::HIGH;
    auto* dialog = ConfigDialogAction::getInstance(host, controls);
    ASSERT_NE(dialog, nullptr);
    // The shared pointer keeps the panel alive, not the dialog: after the tap only the panel may
    // be used.
    auto kept = dialog->panel().shared_from_this();  // the dialog goes once closed
    auto& panel = *kept;
    EXPECT_TRUE(panel.shown());
    // Frame 2 marks the current level and frame 1 the others, so high_bt alone is expected at 2.
    for (const auto& [other, l] : levels)
      EXPECT_EQ(el(panel, other).currentFrame(), l == CamQuality::HIGH ? 2 : 1) << other;
    tap(panel, button);
    EXPECT_EQ(controls.viewModes.back(), level) << button;
    EXPECT_FALSE(ConfigDialogAction::isView()) << button;
    EXPECT_FALSE(panel.shown()) << button;
    // The picked button rests at frame 1 after the release. That includes high_bt, which opened at
    // frame 2.
    EXPECT_EQ(el(panel, button).currentFrame(), 1) << button;
    loop.runPending();
  }
  // Every pick is reported, also that of the level already set, so four passes make four entries.
  EXPECT_EQ(controls.viewModes.size(), 4u);
}

TEST_F(SettingDialogsTest, FilterDialogShowsTheCurrentStateAndPicksAnother) {
  const std::pair<const char*, MemberFilter> states[] = {
      {"no_bt", MemberFilter::NO}, {"alpha_bt", MemberFilter::ALPHA}, {"view_bt", MemberFilter::VIEW}};
  for (const auto& [button, state] : states) {
    auto* dialog = FilterDialogAction::getInstance(host, controls);
    ASSERT_NE(dialog, nullptr);
    // Read from the controls and not set, so the expected mark follows whatever state they hold in
    // this pass. It is read before the tap, which may change it.
    const MemberFilter before = controls.filter;
    for (const auto& [other, s] : states)
      EXPECT_EQ(el(dialog->panel(), other).currentFrame(), s == before ? 2 : 1) << other;
    tap(dialog->panel(), button);
    EXPECT_EQ(controls.filters.back(), state) << button;
    EXPECT_FALSE(FilterDialogAction::isView()) << button;
    // Lets the closed dialog's queued work finish, so that the next pass opens a new one.
    loop.runPending();
  }
}

TEST_F(SettingDialogsTest, AReleaseOffTheButtonsOnlyCloses) {
  auto* quality = ConfigDialogAction::getInstance(host, controls);
  ASSERT_NE(quality, nullptr);
  // The point is in the panel's own coordinates and lies on no button. The release closes the
  // dialog without reporting a pick.
  tapLocal(quality->panel(), {400, 60});  // the title
  EXPECT_FALSE(ConfigDialogAction::isView());
  auto* filter = FilterDialogAction::getInstance(host, controls);
  ASSERT_NE(filter, nullptr);
  tapLocal(filter->panel(), {400, 60});
  EXPECT_FALSE(FilterDialogAction::isView());
  // Checked once for both dialogs at the end: neither close passed a level or a state on.
  EXPECT_TRUE(controls.viewModes.empty());
  EXPECT_TRUE(controls.filters.empty());
}

TEST_F(SettingDialogsTest, OpeningTwiceShowsOnePanelAndAClosedOneOpensAfresh) {
  // The first call opens the dialog and the second hands back the same one, raised or left as the
  // last child and therefore on top.
  auto* first = ConfigDialogAction::getInstance(host, controls);
  EXPECT_EQ(ConfigDialogAction::getInstance(host, controls), first);
  EXPECT_EQ(panelsNamed("config_mc"), 1);
  EXPECT_EQ(view->children().back().get(), &first->panel());
  ConfigDialogAction::UnInitialize();
  EXPECT_FALSE(ConfigDialogAction::isView());
  // The panel leaves the view during the close itself, before the loop has run.
  EXPECT_EQ(panelsNamed("config_mc"), 0);
  // A second close with nothing open is allowed and changes nothing.
  ConfigDialogAction::UnInitialize();
  loop.runPending();
  auto* again = ConfigDialogAction::getInstance(host, controls);
  // Only the number of panels is compared: a new dialog may be given the old one's address, so the
  // pointers would prove nothing.
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(panelsNamed("config_mc"), 1);
}

TEST_F(SettingDialogsTest, TheEndOfAStayClosesEveryDialog) {
  ConfigDialogAction::getInstance(host, controls);
  FilterDialogAction::getInstance(host, controls);
  app::performer::SoundAction::getInstance(host, controls);
  app::performer::MessageCommonPerDialogAction::getInstance(host, controls)->viewLogout();
  // Four dialogs of different kinds can be open together, each with one panel in the same view.
  // The limit of one applies to each kind alone.
  EXPECT_EQ(view->children().size(), 4u);
  app::performer::closePerformerDialogs();
  EXPECT_FALSE(ConfigDialogAction::isView());
  EXPECT_FALSE(FilterDialogAction::isView());
  EXPECT_FALSE(app::performer::SoundAction::isView());
  EXPECT_FALSE(app::performer::MessageCommonPerDialogAction::isView());
  // No loop run stands before this check, so the panels must be gone from the view when the call
  // returns.
  EXPECT_TRUE(view->children().empty());
}

}  // namespace
