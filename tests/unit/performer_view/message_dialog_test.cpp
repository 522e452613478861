// The performer's confirmation dialog on the shipped design: each kind's look and
// actions, a kind replacing the one before, and a second two-shot request.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "app/view/performer/performer_panels.h"
#include "performer_view_fixture.h"

namespace {

using app::performer::MessageCommonPerDialogAction;
using Dialog = MessageCommonPerDialogAction;

// The dialog is reached through static functions, so one left open would outlast its test.
// TearDown closes it while the host, view and loop still exist.
struct MessageDialogTest : PerformerViewFixture {
  void TearDown() override {
    app::performer::closePerformerDialogs();
    loop.runPending();
  }
  Dialog& dialog() {
    auto* d = Dialog::getInstance(host, controls);
    EXPECT_NE(d, nullptr);
    return *d;
  }
};

// One kind of dialog: the call that shows it, the frame it must show, and the actions each button
// must report. An empty list means that the button reports nothing.
struct KindCase {
  const char* name;
  std::function<void(Dialog&)> view;
  int look;
  std::vector<std::string> ok, cancel;
  bool okCloses;
};

TEST_F(MessageDialogTest, EachKindHasItsLookAndActions) {
  const KindCase cases[] = {
      {"logout", [](Dialog& d) { d.viewLogout(); }, 3, {"clickLogout"}, {}, false},
      {"two-shot request",
       [](Dialog& d) { d.viewShot(555, "たろう"); },
       7,
       {"accept2shot 555"},
       {"reject2shot 555"},
       true},
      {"two-shot end", [](Dialog& d) { d.viewShotDestory(); }, 9, {"destory2shot"}, {"reject2shotCancel"}, true},
      {"camera", [](Dialog& d) { d.viewChangeCamera(); }, 11, {"changeCamera"}, {}, true},
  };
  for (const auto& c : cases) {
    // Each button gets a dialog of its own, because a tap may close it.
    for (const char* button : {"ok_bt", "cancel_bt"}) {
      controls.actions.clear();
      auto& d = dialog();
      // getInstance() alone shows nothing; the panel appears with the call for a kind.
      EXPECT_FALSE(d.panel().shown()) << c.name;
      c.view(d);
      EXPECT_TRUE(d.panel().shown()) << c.name;
      EXPECT_EQ(d.panel().currentFrame(), c.look) << c.name;
      // The last child is drawn on top, so the dialog lies above the rest of the view.
      EXPECT_EQ(view->children().back().get(), &d.panel()) << c.name;
      tap(d.panel(), button);
      const bool ok = std::string(button) == "ok_bt";
      EXPECT_EQ(controls.actions, ok ? c.ok : c.cancel) << c.name << " " << button;
      // Cancel closes every kind. OK closes all but the logout, which stays open after reporting
      // its action.
      EXPECT_EQ(Dialog::isView(), ok && !c.okCloses) << c.name << " " << button;
      // Closes the logout dialog that OK leaves open; for the others it is a repeat. Queued work
      // then finishes before the next case opens.
      Dialog::UnInitialize();
      loop.runPending();
    }
  }
}

TEST_F(MessageDialogTest, TheRequestShowsTheNameAndASecondOneReplacesIt) {
  auto& d = dialog();
  d.viewShot(555, "たろう");
  EXPECT_EQ(textOf(d.panel(), "name_txt"), "たろう");
  EXPECT_TRUE(el(d.panel(), "name_txt").shown());
  // The second request comes while the first is open. Name and number must change together, so
  // that OK accepts 777 and never 555.
  d.viewShot(777, "じろう");
  EXPECT_EQ(textOf(d.panel(), "name_txt"), "じろう");
  tap(d.panel(), "ok_bt");
  EXPECT_EQ(controls.actions, std::vector<std::string>{"accept2shot 777"});
}

TEST_F(MessageDialogTest, ANewKindReplacesTheActionsOfTheOneBefore) {
  auto& d = dialog();
  d.viewShot(555, "たろう");
  d.viewChangeCamera();
  EXPECT_FALSE(el(d.panel(), "name_txt").shown());
  // The camera kind has no cancel action. A reject2shot 555 recorded here would mean that the
  // request's action was still attached.
  tap(d.panel(), "cancel_bt");
  EXPECT_TRUE(controls.actions.empty());
  EXPECT_FALSE(Dialog::isView());
}

TEST_F(MessageDialogTest, ACancelledInvitationClosesTheRequest) {
  auto& d = dialog();
  d.viewShot(555, "たろう");
  // Taken before the close, since the dialog itself may not be used afterwards. The panel is read
  // once more before the loop runs and then left alone.
  auto& panel = d.panel();
  Dialog::UnInitialize();
  EXPECT_FALSE(Dialog::isView());
  EXPECT_FALSE(panel.shown());
  loop.runPending();
  // With the dialog gone, a tap in the lower middle of the stage must find no button that still
  // accepts or rejects.
  tapAt({960, 700});
  EXPECT_TRUE(controls.actions.empty());
}

}  // namespace
