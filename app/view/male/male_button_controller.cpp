/*
 * Turns taps, Enter and on-screen keyboard events into calls on two sets of hooks, one for the
 * start pages and one replaced for each chat. addFrame2 comes before the other chat methods, since
 * it stores the hooks they read. A footer button opens the input panel on the frame for its kind
 * of message and asks for the keyboard, whose events move the footer and report typing. inputing_
 * links these steps: it limits the typing report and holds whisper_bt back when the two-shot look
 * changes.
 */
#include "app/view/male/male_button_controller.h"

#include "app/movie_controller.h"
#include "runtime/display/stage.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::EventType;
using rt::display::Requirement;

constexpr const char* kListener = "MaleButtonController";

// The methods below use the result of find without a null test, so an element they touch must be
// listed here.
const Requirement kNeeds[] = {
    {"menu_mc", ElementKind::Clip, 3},
    {"menu_mc.update_bt", ElementKind::Clip, 2},
    {"menu_mc.retry_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc", ElementKind::Clip, 2},
    {"menu_mc.title_mc.exit_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc.point_link", ElementKind::Clip},
    {"menu_mc.title_mc.message_txt", ElementKind::Text},
    {"view_mc", ElementKind::Clip},
    {"view_mc.report_bt", ElementKind::Clip, 2},
    {"view_mc.status_mc", ElementKind::Clip, 7},
    {"view_mc.menu_mc.menu_bt", ElementKind::Clip, 2},
    {"view_mc.menu_mc.point_bt", ElementKind::Clip, 2},
    {"view_mc.menu_mc.present_bt", ElementKind::Clip, 2},
    {"view_mc.menu_mc.shot_bt", ElementKind::Clip, 2},
    {"view_mc.menu_mc.party_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc", ElementKind::Clip, 2},
    {"view_mc.footer_mc.speak_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.whisper_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.template_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.request_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.templatePeep_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.speak_mc", ElementKind::Clip, 3},
    {"view_mc.footer_mc.speak_mc.speak_txt", ElementKind::Text},
    {"view_mc.footer_mc.speak_mc.speakExe_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.speak_mc.whisperExe_bt", ElementKind::Clip, 2},
    {"view_mc.footer_mc.speak_mc.requestExe_bt", ElementKind::Clip, 2},
};

void wire(Element& button, std::function<void()> action,
          MovieController::ActsOn when = MovieController::ActsOn::PressedLook) {
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action), when);
}

// Clears both alpha and visibility, so showing the element again has to restore both, as
// showInputPanel does.
void hide(Element& e) {
  e.setAlpha(0);
  e.setVisible(false);
}

}  // namespace

std::span<const Requirement> MaleButtonController::needs() { return kNeeds; }

// view_, footer_, speakPanel_ and speakText_ are each looked up through an earlier member, so
// their declaration order in the class matters.
MaleButtonController::MaleButtonController(rt::display::Element& main, StartScreenActions actions)
    : menu_(*main.find("menu_mc")),
      title_(*main.find("menu_mc.title_mc")),
      actions_(std::move(actions)),
      view_(*main.find("view_mc")),
      footer_(*view_.find("footer_mc")),
      speakPanel_(*footer_.find("speak_mc")),
      speakText_(*footer_.find<rt::display::TextField>("speak_mc.speak_txt")) {}

void MaleButtonController::setRetryFrame() {
  menu_.gotoAndStop(3);
  wire(*menu_.find("retry_bt"), [this] {
    // Back to the first page before the check starts: if the check fails at once and calls
    // setRetryFrame, its third page is the one that stays.
    menu_.gotoAndStop(1);
    if (actions_.checkUpdate) actions_.checkUpdate();
  });
}

void MaleButtonController::setUpdateFrame() {
  wire(*menu_.find("update_bt"), [this] {
    if (actions_.openMarket) actions_.openMarket();
  });
}

void MaleButtonController::setLogoutFrame(int /*status*/) {
  title_.setAlpha(1);
  title_.gotoAndStop(2);
  auto& exit = *title_.find("exit_bt");
  exit.setAlpha(1);
  exit.setButtonMode(true);
  wire(exit, [this] {
    if (actions_.viewWeb) actions_.viewWeb();
  });
  title_.find("point_link")->setVisible(false);
}

// ---------------------------------------------------------------- the chat screen

void MaleButtonController::addFrame2(MemberChatActions actions) {
  // Stored first, because initCommonChatFrame asks peeping() which footer to set up; without that
  // hook the member counts as a normal one.
  chat_ = std::move(actions);
  // A typing state left over from the last chat would suppress the first typing report of this
  // one.
  inputing_ = false;
  initCommonChatFrame();
}

void MaleButtonController::open(std::string_view panel) {
  if (chat_.openPanel) chat_.openPanel(panel);
}

void MaleButtonController::initCommonChatFrame() {
  auto& report = *view_.find("report_bt");
  report.setButtonMode(true);
  report.listen(EventType::PointerDown, kListener, [this](rt::display::Event& e) {
    if (e.currentTarget->currentFrame() != 2) open(chat_panel::REPORT);
  });

  const std::pair<const char*, std::string_view> menuButtons[] = {{"menu_bt", chat_panel::MENU},
                                                                  {"point_bt", chat_panel::POINT},
                                                                  {"present_bt", chat_panel::PRESENT},
                                                                  {"shot_bt", chat_panel::SHOT},
                                                                  {"party_bt", chat_panel::PARTY}};
  // kind copies the panel's name, since the loop's own variables are gone by the time a button is
  // tapped.
  for (const auto& [name, panel] : menuButtons)
    wire(*view_.find(std::string("menu_mc.") + name), [this, kind = panel] { open(kind); });

  speakText_.listen(EventType::SoftKeyboardOpen, kListener, [this](auto&) { onKeyboardOpen(); });
  speakText_.listen(EventType::SoftKeyboardClose, kListener, [this](auto&) { onKeyboardClose(); });
  speakText_.listen(EventType::KeyDown, kListener, [this](rt::display::Event& e) {
    if (e.key == rt::display::Key::Enter) onEnter();
  });

  // The footer is chosen once, here; a peeping member who joins the party later needs
  // initChatPartsFrame. onEnter asks peeping() again at each send.
  if (!peeping()) {
    initChatPartsFrame();
    return;
  }
  footer_.gotoAndStop(2);
  view_.find("status_mc")->gotoAndStop(7);
  view_.find("menu_mc.shot_bt")->setVisible(false);
  hide(speakPanel_);
  wire(*footer_.find("request_bt"), [this] { showInputPanel(3); });
  wire(*footer_.find("templatePeep_bt"), [this] { open(chat_panel::TEMPLATE_PEEP); });
}

void MaleButtonController::initChatPartsFrame() {
  view_.find("status_mc")->gotoAndStop(1);
  view_.find("menu_mc.shot_bt")->setVisible(true);
  // The keyboard handlers tell the two footers apart by this frame, so it must match the buttons
  // wired below.
  footer_.gotoAndStop(1);
  hide(speakPanel_);
  wire(*footer_.find("speak_bt"), [this] { showInputPanel(1); });
  wire(*footer_.find("whisper_bt"), [this] { showInputPanel(2); });
  wire(*footer_.find("template_bt"), [this] { open(chat_panel::TEMPLATE); });
}

// Meant for the normal member's footer: ending a two-shot sets status_mc to 1, not to the 7 of a
// peeping member.
void MaleButtonController::setTwoShotLook(bool established) {
  view_.find("status_mc")->gotoAndStop(established ? 2 : 1);
  view_.find("menu_mc.shot_bt")->setVisible(!established);
  // While typing the footer's buttons stay hidden; the keyboard's closing brings whisper_bt back.
  if (!inputing_ || established) footer_.find("whisper_bt")->setVisible(!established);
}

// frame must be 1 (speak), 2 (whisper) or 3 (request): it is the panel's frame and, less one, the
// index of the send button, so 3 picks requestExe_bt.
void MaleButtonController::showInputPanel(int frame) {
  speakPanel_.gotoAndStop(frame);
  speakPanel_.setAlpha(1);
  speakPanel_.setVisible(true);
  // Each frame hides its own send button: Enter sends.
  static constexpr const char* kSendButtons[] = {"speakExe_bt", "whisperExe_bt", "requestExe_bt"};
  auto& own = *speakPanel_.find(kSendButtons[frame - 1]);
  own.setVisible(false);
  // The actions read chat_ when the button is released, so they use the hooks of the chat running
  // at that moment.
  switch (frame) {
    case 1:
      wire(own, [this] { send(chat_.speak); }, MovieController::ActsOn::AnyRelease);
      break;
    case 2:
      wire(own, [this] { send(chat_.whisperSpeak); });
      break;
    default:
      wire(own, [this] { sendRequest(); });
      break;
  }
  // The keyboard events are listened for on speakText_, so it takes the focus before the keyboard
  // is requested. Off the stage the panel shows without either.
  if (auto* stage = speakText_.stage()) {
    stage->setFocus(&speakText_);
    stage->requestSoftKeyboard();
  }
}

void MaleButtonController::onKeyboardOpen() {
  static constexpr const char* kMember[] = {"speak_bt", "whisper_bt", "template_bt"};
  static constexpr const char* kPeeping[] = {"request_bt", "templatePeep_bt"};
  if (footer_.currentFrame() == 1)
    for (const char* name : kMember) footer_.find(name)->setVisible(false);
  else
    for (const char* name : kPeeping) footer_.find(name)->setVisible(false);
  // Tested before the flag is set: a second open event without a close between them sends no
  // further report.
  if (!inputing_ && chat_.sendInputStatus) chat_.sendInputStatus(true);
  inputing_ = true;
  footer_.setY(FOOTER_Y_KEYBOARD);
}

void MaleButtonController::onKeyboardClose() {
  hide(speakPanel_);
  // Frame 1 makes report_bt answer presses again, since its listener ignores them on frame 2.
  view_.find("report_bt")->gotoAndStop(1);
  if (footer_.currentFrame() == 1) {
    footer_.find("speak_bt")->setVisible(true);
    footer_.find("template_bt")->setVisible(true);
    // Asked anew at each closing, so a two-shot that began or ended during typing is taken into
    // account; without the hook whisper_bt shows.
    footer_.find("whisper_bt")->setVisible(!(chat_.twoShotEstablished && chat_.twoShotEstablished()));
  } else {
    footer_.find("request_bt")->setVisible(true);
    footer_.find("templatePeep_bt")->setVisible(true);
  }
  inputing_ = false;
  if (chat_.sendInputStatus) chat_.sendInputStatus(false);
  footer_.setY(FOOTER_Y);
  // The hidden field keeps no focus, so a desktop keyboard cannot type into it unseen.
  if (auto* stage = speakText_.stage(); stage && stage->focus() == &speakText_) stage->setFocus(nullptr);
}

void MaleButtonController::onEnter() {
  if (auto* stage = speakText_.stage()) stage->setFocus(nullptr);
  if (peeping())
    sendRequest();
  else
    send(speakPanel_.currentFrame() == 2 ? chat_.whisperSpeak : chat_.speak);
}

// The text is cleared only when the operation returns true; on false, or without a hook, it stays
// in the field for another try. An empty text is passed on too, leaving the decision to the
// operation.
void MaleButtonController::send(const std::function<bool(const std::string&)>& operation) {
  if (operation && operation(speakText_.text())) speakText_.setText("");
}

void MaleButtonController::sendRequest() { send(chat_.quickPeepSpeak); }

}  // namespace app
