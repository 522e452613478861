// The member chat screen's buttons, footer and input panel on the shipped design.

#include "app/view/male/male_button_controller.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "chat_screen_fixture.h"

namespace {

using rt::display::Key;

// Tests the chat buttons by tapping the design's elements and comparing the text log that the
// controller's hooks write into calls. SetUp builds the controller but leaves it unconnected; a
// test first sets peeping or clearAfterSend where it needs to, then calls start, which hands over
// the hooks. Because the log keeps one order for sends, panel requests and typing reports, a
// comparison of the whole vector also proves what came first and that nothing extra happened. Each
// test gets a fresh fixture, so no entry carries over.
struct ChatButtons : ChatScreenFixture {
  bool peeping = false;
  bool twoShot = false;
  bool clearAfterSend = true;
  std::vector<std::string> calls;  // "speak:text", "panel:menu", "typing:1", ...
  std::unique_ptr<app::MaleButtonController> buttons;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    buttons = std::make_unique<app::MaleButtonController>(*main, app::StartScreenActions{});
  }
  void start() {
    // Makes a send hook that logs under the given prefix, so "speak" with the text "hi" gives
    // "speak:hi". The returned flag answers whether the controller may empty the input field,
    // which is how a refused line is played.
    auto sender = [this](const char* what) {
      return [this, what](const std::string& text) {
        calls.push_back(std::string(what) + ":" + text);
        return clearAfterSend;
      };
    };
    // The two state hooks read the fixture's flags when called, so a test can flip peeping or
    // twoShot after start and the controller gets the new answer the next time it asks.
    buttons->addFrame2({.peeping = [this] { return peeping; },
                        .twoShotEstablished = [this] { return twoShot; },
                        .speak = sender("speak"),
                        .whisperSpeak = sender("whisper"),
                        .quickPeepSpeak = sender("request"),
                        .sendInputStatus = [this](bool typing) { calls.push_back(typing ? "typing:1" : "typing:0"); },
                        .openPanel = [this](std::string_view panel) { calls.push_back("panel:" + std::string(panel)); }});
  }
  bool shown(const std::string& path) { return el(path).shown(); }
  void typeAndEnter(const std::string& text) {
    stage.textInput(text);
    // The typed text is worked off before Enter arrives, so the field already holds the line when
    // it is sent.
    loop.runPending();
    key(Key::Enter);
  }
};

// ---------------------------------------------------------------- press look

struct ButtonCase {
  const char* name;
  const char* path;
  const char* opens;
  friend void PrintTo(const ButtonCase& c, std::ostream* os) { *os << c.name; }
};
class ChatButtonTaps : public ChatButtons, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ChatButtonTaps, ReleaseWhilePressedOpensItsPanelSlidingOffCancels) {
  const auto& c = GetParam();
  // Of the table's paths just footer_mc.templatePeep_bt contains "Peep"; it belongs to the peeping
  // footer, so the flag has to be set before start lays the footer out.
  peeping = std::string(c.path).find("Peep") != std::string::npos;
  start();
  auto& button = el(c.path);
  const auto p = centreOf(button);
  down(p);
  EXPECT_EQ(button.currentFrame(), 2);
  move({p.x, 5});  // off the button
  EXPECT_EQ(button.currentFrame(), 1);
  // Coming back without a new press does not arm the button again, so the release here must open
  // nothing.
  move(p);
  up(p);
  // The streamed text is evaluated only when the check fails, and then calls has an entry, so
  // front() is not reached on an empty vector.
  EXPECT_TRUE(calls.empty()) << calls.front();
  tap(c.path);
  EXPECT_EQ(calls, std::vector<std::string>{std::string("panel:") + c.opens});
  EXPECT_EQ(button.currentFrame(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChatButtonTaps,
    ::testing::Values(ButtonCase{"Menu", "menu_mc.menu_bt", "menu"}, ButtonCase{"Point", "menu_mc.point_bt", "point"},
                      ButtonCase{"Present", "menu_mc.present_bt", "present"}, ButtonCase{"Shot", "menu_mc.shot_bt", "shot"},
                      ButtonCase{"Party", "menu_mc.party_bt", "party"},
                      ButtonCase{"Template", "footer_mc.template_bt", "template"},
                      ButtonCase{"TemplatePeep", "footer_mc.templatePeep_bt", "templatePeep"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatButtons, ReportOpensOnPressUnlessItShowsFrameTwo) {
  start();
  const auto p = centreOf(el("report_bt"));
  down(p);
  EXPECT_EQ(calls, std::vector<std::string>{"panel:report"});
  EXPECT_EQ(el("report_bt").currentFrame(), 1);  // no press look
  up(p);
  // Frame 2 is this button's closed state: the second press adds nothing, and the count stays at
  // the one entry from the first press.
  el("report_bt").gotoAndStop(2);
  down(p);
  EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ChatButtons, SpeakExeActsOnAnyReleaseWhisperExeOnlyWhilePressed) {
  start();
  tap("footer_mc.speak_bt");
  auto& speakExe = el("footer_mc.speak_mc.speakExe_bt");
  EXPECT_FALSE(speakExe.visible());  // frame 1 hides its own send button
  speakExe.setVisible(true);
  stage.textInput("hi");
  loop.runPending();
  // No press precedes this release, and the line still goes out; the same gesture on whisperExe_bt
  // below sends nothing.
  up(centreOf(speakExe));  // a release without a press on it
  EXPECT_EQ(calls.back(), "speak:hi");

  // The footer's buttons are hidden while the keyboard is up, so it has to close before whisper_bt
  // can be tapped.
  key(Key::Back);  // keyboard down
  tap("footer_mc.whisper_bt");
  auto& whisperExe = el("footer_mc.speak_mc.whisperExe_bt");
  EXPECT_FALSE(whisperExe.visible());
  whisperExe.setVisible(true);
  // Drops the typing reports and the spoken line, so the checks below see just what whisperExe_bt
  // causes.
  calls.clear();
  up(centreOf(whisperExe));
  EXPECT_TRUE(calls.empty());
  tap("footer_mc.speak_mc.whisperExe_bt");
  // The text is empty because the accepted "hi" cleared the shared field. An empty line still
  // reaches the hook; refusing it is not the controller's task.
  EXPECT_EQ(calls, std::vector<std::string>{"whisper:"});
}

// ---------------------------------------------------------------- footers and the keyboard

TEST_F(ChatButtons, PeepingFooterShowsOnlyTheRequestButtonsAndEnterSendsARequest) {
  peeping = true;
  start();
  EXPECT_EQ(el("footer_mc").currentFrame(), 2);
  EXPECT_EQ(el("status_mc").currentFrame(), 7);
  EXPECT_FALSE(shown("menu_mc.shot_bt"));
  EXPECT_TRUE(shown("footer_mc.request_bt"));
  EXPECT_TRUE(shown("footer_mc.templatePeep_bt"));
  for (const char* gone : {"footer_mc.speak_bt", "footer_mc.whisper_bt", "footer_mc.template_bt", "footer_mc.speak_mc"})
    EXPECT_FALSE(shown(gone)) << gone;
  tap("footer_mc.request_bt");
  EXPECT_EQ(el("footer_mc.speak_mc").currentFrame(), 3);
  EXPECT_TRUE(shown("footer_mc.speak_mc.speak_txt"));
  typeAndEnter("会いたい");
  // The order matters: the keyboard's opening reports typing, the line is sent, and the closing
  // reports the end after the send.
  EXPECT_EQ(calls, (std::vector<std::string>{"typing:1", "request:会いたい", "typing:0"}));
  EXPECT_EQ(speakText().text(), "");
}

TEST_F(ChatButtons, PeepingMemberJoiningThePartyGetsTheMemberFooter) {
  peeping = true;
  start();
  peeping = false;
  // The flag must change before this call, which lays out footer, status and menu by what the
  // peeping hook answers at that moment.
  buttons->initChatPartsFrame();
  EXPECT_EQ(el("footer_mc").currentFrame(), 1);
  EXPECT_EQ(el("status_mc").currentFrame(), 1);
  EXPECT_TRUE(shown("menu_mc.shot_bt"));
  tap("footer_mc.speak_bt");
  typeAndEnter("やあ");
  // Entry 0 is "typing:1" from the opening keyboard, so the sent line is entry 1.
  EXPECT_EQ(calls[1], "speak:やあ");
}

// One row of the Enter table. clears is what the send hook returns, and sent is the complete log
// entry expected, prefix included, so a row also fixes which of the hooks is used.
struct EnterCase {
  const char* name;
  const char* button;
  bool clears;
  const char* sent;
  friend void PrintTo(const EnterCase& c, std::ostream* os) { *os << c.name; }
};
class EnterKey : public ChatButtons, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterKey, SendsByThePanelsFrameClosesTheKeyboardAndClearsWhenAsked) {
  const auto& c = GetParam();
  clearAfterSend = c.clears;
  start();
  tap(c.button);
  EXPECT_TRUE(stage.softKeyboardOpen());
  typeAndEnter("こんばんは");
  EXPECT_FALSE(stage.softKeyboardOpen());
  EXPECT_EQ(stage.focus(), nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"typing:1", c.sent, "typing:0"}));
  // A refused line stays in the field for another try, although the keyboard closes and the panel
  // hides just as after an accepted one.
  EXPECT_EQ(speakText().text(), c.clears ? "" : "こんばんは");
  EXPECT_FALSE(shown("footer_mc.speak_mc"));
}

INSTANTIATE_TEST_SUITE_P(Table, EnterKey,
                         ::testing::Values(EnterCase{"Speak", "footer_mc.speak_bt", true, "speak:こんばんは"},
                                           EnterCase{"Whisper", "footer_mc.whisper_bt", true, "whisper:こんばんは"},
                                           EnterCase{"RefusedKeepsTheText", "footer_mc.speak_bt", false, "speak:こんばんは"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ChatButtons, KeyboardMovesTheFooterAndHidesItsButtonsWhileUp) {
  start();
  EXPECT_EQ(el("footer_mc").y(), 1734);
  tap("footer_mc.speak_bt");
  // The footer rises from 1734 to 90 to stay clear of the keyboard, and must return to exactly
  // 1734 when it closes.
  EXPECT_EQ(el("footer_mc").y(), 90);
  EXPECT_EQ(el("footer_mc.speak_mc").currentFrame(), 1);
  EXPECT_EQ(el("footer_mc.speak_mc").alpha(), 1);
  for (const char* gone : {"footer_mc.speak_bt", "footer_mc.whisper_bt", "footer_mc.template_bt"})
    EXPECT_FALSE(shown(gone)) << gone;
  // Put into its closed state by hand, to show that the keyboard's closing brings the button back
  // to frame 1, where a press works again.
  el("report_bt").gotoAndStop(2);
  key(Key::Back);  // the device's keyboard closes
  EXPECT_EQ(el("footer_mc").y(), 1734);
  EXPECT_EQ(el("report_bt").currentFrame(), 1);
  for (const char* back : {"footer_mc.speak_bt", "footer_mc.whisper_bt", "footer_mc.template_bt"})
    EXPECT_TRUE(shown(back)) << back;
  EXPECT_EQ(stage.focus(), nullptr);  // the hidden field takes no more typing
}

TEST_F(ChatButtons, TwoShotKeepsWhisperHiddenAfterTheKeyboardCloses) {
  start();
  // The flag and the look are changed together: setTwoShotLook alters the screen now, while the
  // hook has to give the same answer if the controller asks later, when the keyboard closes and
  // the footer's buttons return.
  twoShot = true;
  buttons->setTwoShotLook(true);
  EXPECT_EQ(el("status_mc").currentFrame(), 2);
  EXPECT_FALSE(shown("footer_mc.whisper_bt"));
  EXPECT_FALSE(shown("menu_mc.shot_bt"));
  tap("footer_mc.speak_bt");
  key(Key::Back);
  EXPECT_TRUE(shown("footer_mc.speak_bt"));
  EXPECT_TRUE(shown("footer_mc.template_bt"));
  EXPECT_FALSE(shown("footer_mc.whisper_bt"));
  twoShot = false;
  buttons->setTwoShotLook(false);
  EXPECT_TRUE(shown("footer_mc.whisper_bt"));
  EXPECT_TRUE(shown("menu_mc.shot_bt"));
}

TEST_F(ChatButtons, TypingIsReportedOncePerEpisodeNotTypingAtEveryClose) {
  start();
  tap("footer_mc.speak_bt");
  // A repeated open event within the same episode must not add a second "typing:1"; after a close,
  // the next opening is a new episode and reports again.
  rt::display::Event again(rt::display::EventType::SoftKeyboardOpen);
  speakText().notifyListeners(again);  // the platform reports the keyboard once more
  EXPECT_EQ(calls, std::vector<std::string>{"typing:1"});
  EXPECT_TRUE(buttons->inputing());
  key(Key::Back);
  tap("footer_mc.whisper_bt");
  EXPECT_EQ(calls, (std::vector<std::string>{"typing:1", "typing:0", "typing:1"}));
}

}  // namespace
