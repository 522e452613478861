/*
 * Connects the performer screen's buttons, chat input and partner window to the stay, the dialogs
 * and the screen's own actions. addFrame2 does the wiring, and most later work happens in release
 * handlers that read a button's current frame to learn which state was pressed. The input box
 * sends through speak whether Enter or the closing keyboard triggers it. Dragging the partner
 * window is switched on and off separately by setMemberFrame and removeMemberFrame, which share
 * the drag state with the pointer handlers.
 */
#include "app/view/female/female_button_controller_ap.h"

#include <cmath>

#include "app/movie_controller.h"
#include "app/utils/external_logger.h"
#include "runtime/display/stage.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::EventType;
using rt::display::Requirement;
using ActsOn = MovieController::ActsOn;
using Looks = MovieController::Looks;
using Reset = MovieController::Reset;
using performer::BroadcastStatus;

constexpr const char* kListener = "FemaleButtonControllerAp";

// Paths here start at the parent of pview_mc, while the lookups below start at pview_mc itself and
// so drop the prefix. Many of those lookups dereference the result unchecked, so a control used
// that way has to exist in the design.
const Requirement kNeeds[] = {
    {"pview_mc.start_mc.start_bt", ElementKind::Clip, 2},
    {"pview_mc.start_mc.wait_ch", ElementKind::Clip, 2},
    {"pview_mc.status_mc", ElementKind::Clip, 8},
    {"pview_mc.logout_bt", ElementKind::Clip, 4},
    {"pview_mc.mic_bt", ElementKind::Clip, 4},
    {"pview_mc.config_bt", ElementKind::Clip, 2},
    {"pview_mc.camera_bt", ElementKind::Clip, 2},
    {"pview_mc.filter_bt", ElementKind::Clip, 2},
    {"pview_mc.rot_bt", ElementKind::Clip, 2},
    {"pview_mc.speak_bt", ElementKind::Clip, 2},
    {"pview_mc.speak_mc.speak_txt", ElementKind::Text},
    {"pview_mc.speak_mc.speakExe_bt", ElementKind::Clip, 2},
    {"pview_mc.fontSize_bt", ElementKind::Clip, 6},
    {"pview_mc.resize_bt", ElementKind::Clip, 4},
    {"pview_mc.guide_bt", ElementKind::Clip, 4},
    {"pview_mc.guide_mc.guide_batu_bt", ElementKind::Clip, 2},
    {"pview_mc.info_mc", ElementKind::Clip, 2},
    {"pview_mc.maleVideo_mc.frame", ElementKind::Clip, 2},
    {"pview_mc.maleVideo_mc.maleVideo", ElementKind::Video},
    {"pview_mc.maleVideo_mc.memberFilter", ElementKind::Clip},
    {"pview_mc.maleVideo_mc.memberFilterNo", ElementKind::Clip},
    {"pview_mc.maleVideo_mc.info_tx", ElementKind::Text},
    {"pview_mc.memberList.row4_mc.name_txt", ElementKind::Text},
    {"pview_mc.memberList.row4_mc.ban_bt", ElementKind::Clip, 2},
    {"pview_mc.memberList.more_txt", ElementKind::Text},
    {"pview_mc.confirm_mc.message_txt", ElementKind::Text},
    {"pview_mc.confirm_mc.ok_bt", ElementKind::Clip, 2},
    {"pview_mc.confirm_mc.cancel_bt", ElementKind::Clip, 2},
    {"pview_mc.inputStatus_tx", ElementKind::Text},
    {"pview_mc.myVideo_mc.myVideo", ElementKind::Video},
    {"pview_mc.fullComment.commentScr_mc", ElementKind::Clip},
    {"pview_mc.performerName_txt", ElementKind::Text},
};

// Both calls must get the same looks. A Paired button has its idle looks on odd frames, each
// followed by its pressed frame, as with 1/2 and 3/4.
void wire(Element& button, std::function<void()> action, ActsOn when = ActsOn::PressedLook,
          Reset reset = Reset::ToIdle, Looks looks = Looks::Single) {
  MovieController::addPressLook(button, looks);
  MovieController::onRelease(button, std::move(action), when, reset, looks);
}

// An empty hook leaves a log line instead of a call, since calling an empty std::function throws.
void call(const std::function<void()>& hook, const char* what) {
  if (hook)
    hook();
  else
    ExternalLogger::log(std::string("performer dialog not built: ") + what);
}

}  // namespace

std::span<const Requirement> FemaleButtonControllerAp::needs() { return kNeeds; }

FemaleButtonControllerAp::FemaleButtonControllerAp(Element& view, performer::PerformerIntents& stay,
                                                   PerformerDialogHooks& dialogs, FemaleScreenActions actions)
    : view_(view),
      stay_(stay),
      dialogs_(dialogs),
      actions_(std::move(actions)),
      speakText_(*view.find<rt::display::TextField>("speak_mc.speak_txt")),
      partner_(*view.find("maleVideo_mc")) {}

FemaleButtonControllerAp::~FemaleButtonControllerAp() {
  // These handlers capture this, and the text field belongs to the view, so they are taken off
  // before the controller goes.
  speakText_.unlisten(EventType::KeyDown, kListener);
  speakText_.unlisten(EventType::SoftKeyboardClose, kListener);
  removeMemberFrame();
}

void FemaleButtonControllerAp::addFrame2() {
  auto& start = *view_.find("start_mc");
  wire(*start.find("start_bt"), [this] { stay_.startPublish(); });
  auto& tick = *start.find("wait_ch");
  // The box gets no press look, because its frame 2 means ticked; waitTicked reads that same
  // frame.
  tick.setButtonMode(true);
  MovieController::onRelease(
      tick, [&tick] { tick.gotoAndStop(tick.currentFrame() == 1 ? 2 : 1); }, ActsOn::AnyRelease, Reset::Keep);
  auto& logout = *view_.find("logout_bt");
  MovieController::addPressLook(logout, Looks::Paired);
  MovieController::onRelease(
      logout,
      [this, &logout] {
        // The pressed frame tells the state: 4 is the pressed break look, 2 the pressed logout
        // look. The action therefore has to see the frame before it is reset, which is why the
        // reset is Keep and each branch sets the idle frame itself.
        if (logout.currentFrame() == 4) {
          logout.gotoAndStop(3);
          stay_.startRest();
        } else {
          logout.gotoAndStop(1);
          viewLogout();
        }
      },
      ActsOn::PressedLook, Reset::Keep, Looks::Paired);
  wire(*view_.find("mic_bt"), [this] { call(dialogs_.openSound, "sound"); }, ActsOn::AnyRelease, Reset::Keep,
       Looks::Paired);
  wire(*view_.find("config_bt"), [this] { call(dialogs_.openQuality, "quality"); }, ActsOn::AnyRelease);
  wire(*view_.find("camera_bt"), [this] { call(dialogs_.viewChangeCamera, "camera switch"); }, ActsOn::AnyRelease);
  auto& filter = *view_.find("filter_bt");
  wire(filter, [this, &filter] {
    // A filter button faded to alpha 0 ignores its release; rot_bt below follows the same rule.
    if (filter.alpha() > 0) call(dialogs_.openFilter, "filter");
  }, ActsOn::AnyRelease);
  auto& rot = *view_.find("rot_bt");
  wire(rot, [this, &rot] {
    if (rot.alpha() > 0) rotatePartner();
  }, ActsOn::AnyRelease);
  wire(*view_.find("speak_bt"), [this] {
    // The status is read at the release, not at wiring time, so the box opens just while a chat or
    // two-shot is running.
    const auto s = stay_.status();
    if (s == BroadcastStatus::Chatting || s == BroadcastStatus::TwoShot) showInputBox();
  });
  auto& font = *view_.find("fontSize_bt");
  wire(font, [this] {
    if (actions_.nextFontSize) actions_.nextFontSize();
  }, ActsOn::AnyRelease, Reset::Keep, Looks::Paired);
  wire(*view_.find("resize_bt"), [this] {
    if (actions_.toggleWidth) actions_.toggleWidth();
  }, ActsOn::PressedLook, Reset::Keep, Looks::Paired);
  auto& guide = *view_.find("guide_bt");
  // setGuideShown leaves the button on 1 while the guide is open and on 3 while it is closed. A
  // press on the closed state shows 4, so the comparison gives true and the guide opens; a press
  // on the open state shows 2 and closes it.
  wire(guide, [this, &guide] { setGuideShown(guide.currentFrame() == 4); }, ActsOn::PressedLook, Reset::Keep,
       Looks::Paired);
  wire(*view_.find("guide_mc.guide_batu_bt"), [this] { setGuideShown(false); });

  speakText_.listen(EventType::KeyDown, kListener, [this](rt::display::Event& e) {
    if (e.key == rt::display::Key::Enter) onEnter();
  });
  speakText_.listen(EventType::SoftKeyboardClose, kListener, [this](auto&) { onKeyboardClose(); });
  hideInputBox();
}

bool FemaleButtonControllerAp::waitTicked() const { return view_.find("start_mc.wait_ch")->currentFrame() == 2; }

void FemaleButtonControllerAp::setLogoutState(bool breakState) { view_.find("logout_bt")->gotoAndStop(breakState ? 3 : 1); }

void FemaleButtonControllerAp::setGuideShown(bool shown) {
  view_.find("guide_mc")->setVisible(shown);
  view_.find("guide_bt")->gotoAndStop(shown ? 1 : 3);
}

void FemaleButtonControllerAp::viewLogout() {
  // Without a confirmation dialog the logout goes straight to the stay.
  if (dialogs_.viewLogout) return dialogs_.viewLogout();
  stay_.clickLogout();
}

void FemaleButtonControllerAp::showInputBox() {
  auto& box = *view_.find("speak_mc");
  box.setAlpha(1);
  box.setVisible(true);
  auto& send = *box.find("speakExe_bt");
  wire(send, [this] { speak(); }, ActsOn::AnyRelease);
  if (auto* stage = speakText_.stage()) {
    stage->setFocus(&speakText_);
    stage->requestSoftKeyboard();
  }
}

void FemaleButtonControllerAp::hideInputBox() {
  auto& box = *view_.find("speak_mc");
  box.setAlpha(0);
  box.setVisible(false);
}

// Focus is dropped and the text sent, but the box stays open here; hiding it is left to the
// keyboard's close event.
void FemaleButtonControllerAp::onEnter() {
  if (auto* stage = speakText_.stage()) stage->setFocus(nullptr);
  speak();
}

// Text still in the field is sent when the keyboard closes. If Enter has already sent it, speak
// has emptied the field and nothing goes out twice. Focus is cleared only while this field holds
// it, so another field's focus is left alone.
void FemaleButtonControllerAp::onKeyboardClose() {
  hideInputBox();
  if (auto* stage = speakText_.stage(); stage && stage->focus() == &speakText_) stage->setFocus(nullptr);
  if (!speakText_.text().empty()) speak();
}

void FemaleButtonControllerAp::speak() {
  // The field is emptied only when the stay accepts the text; a refused line remains for another
  // try.
  if (stay_.speak(speakText_.text())) speakText_.setText("");
}

void FemaleButtonControllerAp::rotatePartner() {
  const char* parts[] = {"maleVideo", "memberFilter", "memberFilterNo"};
  // The video's width alone decides the current shape, so it must be exactly 320 or 240. From
  // 320x240 at 0 degrees, one call gives 240x320, frame 2 and 90 degrees; the next gives 320x240,
  // frame 1 and 180.
  const bool upright = partner_.find("maleVideo")->width() == 320;
  for (const char* name : parts) {
    auto* part = partner_.find(name);
    if (!part) continue;
    part->setWidth(upright ? 240 : 320);
    part->setHeight(upright ? 320 : 240);
  }
  // The frame has a look for each shape, so its border keeps its width round the picture.
  partner_.find("frame")->gotoAndStop(upright ? 2 : 1);
  // The remainder keeps the angle below a full turn: 270 + 90 becomes 0.
  partner_.setRotation(std::fmod(partner_.rotation() + 90, 360));
}

void FemaleButtonControllerAp::setMemberFrame() {
  partner_.setButtonMode(true);
  partner_.listen(EventType::PointerDown, kListener, [this](rt::display::Event& e) {
    auto* parent = partner_.parent();
    if (!parent) return;
    // The pointer is converted to the parent's coordinates because the window's x and y are in
    // them. Under a screen scaled to 0.5, a move of 10 on the stage is 20 units here.
    pressAt_ = parent->globalToLocal(e.stagePoint);
    windowAt_ = {partner_.x(), partner_.y()};
    dragging_ = true;
  });
  partner_.listen(EventType::PointerMove, kListener, [this](rt::display::Event& e) {
    auto* parent = partner_.parent();
    if (!dragging_ || !parent) return;
    const auto at = parent->globalToLocal(e.stagePoint);
    // The offset is taken from the press, not from the last move, so errors don't add up. A window
    // at 100 pressed at 140 and now pointed at 150 goes to 110.
    partner_.setPosition(windowAt_.x + at.x - pressAt_.x, windowAt_.y + at.y - pressAt_.y);
  });
  partner_.listen(EventType::PointerUp, kListener, [this](rt::display::Event& e) {
    auto* parent = partner_.parent();
    if (!dragging_ || !parent) return;
    dragging_ = false;
    const auto at = parent->globalToLocal(e.stagePoint);
    // Only the end point counts: 15 units off on both axes is still a tap, 16 on either is a drag.
    // A tap puts the window back where it was pressed, undoing small moves, and then changes the
    // filter; a drag leaves it where the last move put it.
    if (std::abs(at.x - pressAt_.x) <= TAP_DISTANCE && std::abs(at.y - pressAt_.y) <= TAP_DISTANCE) {
      partner_.setPosition(windowAt_.x, windowAt_.y);
      stay_.changeMemberFilterRotate();
    }
  });
}

void FemaleButtonControllerAp::removeMemberFrame() {
  // Ending the drag here means that a press under way cannot carry on when the handlers are added
  // again; a new press is needed.
  dragging_ = false;
  partner_.setButtonMode(false);
  for (auto type : {EventType::PointerDown, EventType::PointerMove, EventType::PointerUp}) partner_.unlisten(type, kListener);
}

}  // namespace app
