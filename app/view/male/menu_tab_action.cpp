/*
 * Runs the member's menu panel, whose pages (menu, camera, microphone and sound, logout
 * confirmation) are frames of one clip; the constructor wires the buttons once for all pages.
 * addTab and the page buttons lead to showPage, which marks the panel open, and remove closes it
 * and ends meter and drag. A slider moves by grab, follow and letGo, or by jump for a tap on the
 * track, and both ways end in applySlider. Camera and microphone state is read from the stay
 * through outcomes_.devices; the performer's sound switch is kept here, in perOn_.
 */
#include "app/view/male/menu_tab_action.h"

#include <algorithm>
#include <cmath>

#include "app/movie_controller.h"
#include "app/view/male/pop_up_place.h"
#include "app/utils/external_logger.h"
#include "app/view/male/panel_on_top.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Event;
using rt::display::EventType;
using rt::display::Requirement;

// The code below dereferences find without a test, so a child it looks up must be listed here.
// These paths start at the root, the lookups at view_ or panel_.
const Requirement kNeeds[] = {
    {"view_mc.menuTab", ElementKind::Clip, MenuTabAction::LOGOUT_FRAME},
    {"view_mc.menuTab.batu_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.camera_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.mic_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.dia_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.logout_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.ok_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.cancel_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.close_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.cameraOnOff_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.micOnOff_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.micOnOff_Per_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.micMeter_mc.bar", ElementKind::Clip},
    {"view_mc.menuTab.micMeter_mc.click_mc", ElementKind::Clip},
    {"view_mc.menuTab.micMeter_mc.meter_mc.volume_mc", ElementKind::Clip},
    {"view_mc.menuTab.micMeter_Per_mc.bar", ElementKind::Clip},
    {"view_mc.menuTab.micMeter_Per_mc.click_mc", ElementKind::Clip},
    {"view_mc.menuTab.micMeter_Per_mc.meter_mc.volume_mc", ElementKind::Clip},
};

// One name for both the move and the release listener, so letGo can take the two away.
constexpr const char* kDragListener = "MenuTabAction.drag";
constexpr int kSwitchOn = 1, kSwitchOff = 2;  // the microphone and sound switches' frames

using ActsOn = MovieController::ActsOn;

void wire(Element& panel, const char* name, std::function<void()> action, ActsOn when = ActsOn::PressedLook) {
  auto& button = *panel.find(name);
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action), when);
}

// A switch acts on any release on it and keeps the frame the code gives it.
void wireSwitch(Element& panel, const char* name, std::function<void()> action) {
  MovieController::onRelease(*panel.find(name), std::move(action), ActsOn::AnyRelease, MovieController::Reset::Keep);
}

}  // namespace

std::span<const Requirement> MenuTabAction::needs() { return kNeeds; }

// A bar placed at 1.7 v reads back as v: the tiny margin keeps floating-point error from
// taking one off.
int MenuTabAction::sliderValue(double x) {
  // Rounds down and stays within 0 to 100: half of TRACK gives 50, a place before the start 0 and
  // one past the end 100.
  return std::clamp(static_cast<int>(std::floor(x / TRACK * 100 + 1e-9)), 0, 100);
}

// The buttons do the same on every page they are on, so they are wired once.
MenuTabAction::MenuTabAction(rt::EventLoop& loop, Element& view, MenuTabOutcomes outcomes)
    : view_(view),
      panel_(*view.find("menuTab")),
      outcomes_(std::move(outcomes)),
      meter_(loop, METER_MS, 0),
      mic_{*panel_.find("micMeter_mc"), *panel_.find("micMeter_mc.bar"), *panel_.find("micMeter_mc.meter_mc.volume_mc"),
           false},
      performer_{*panel_.find("micMeter_Per_mc"), *panel_.find("micMeter_Per_mc.bar"),
                 *panel_.find("micMeter_Per_mc.meter_mc.volume_mc"), true} {
  panel_.setVisible(false);
  meter_.onTick = [this] { meterTick(); };
  wire(panel_, "batu_bt", [this] { remove(); });
  wire(panel_, "cancel_bt", [this] { remove(); });
  wire(panel_, "close_bt", [this] { remove(); });
  wire(panel_, "camera_bt", [this] { showCameraPage(); });
  wire(panel_, "mic_bt", [this] { showMicPage(false); });
  wire(panel_, "logout_bt", [this] { showPage(LOGOUT_FRAME); }, ActsOn::AnyRelease);
  wire(panel_, "dia_bt", [this] {
    if (outcomes_.viewDiaWeb) outcomes_.viewDiaWeb();
  }, ActsOn::AnyRelease);
  // Leaving ends the chat, whose end closes this panel; the member is not asked twice.
  wire(panel_, "ok_bt", [this] {
    if (open_ && outcomes_.stopView) outcomes_.stopView();
  }, ActsOn::AnyRelease);
  wireSwitch(panel_, "cameraOnOff_bt", [this] { toggleCamera(); });
  wireSwitch(panel_, "micOnOff_bt", [this] { toggleMic(); });
  wireSwitch(panel_, "micOnOff_Per_bt", [this] { togglePerformerSound(); });
  wireSlider(mic_);
  wireSlider(performer_);
}

// A drag's listeners sit on view_ and hold this, so they must go with the panel object.
MenuTabAction::~MenuTabAction() { letGo(); }

OwnDevices MenuTabAction::devices() const { return outcomes_.devices ? outcomes_.devices() : OwnDevices{}; }

void MenuTabAction::addTab(std::string_view kind) {
  if (outcomes_.closeOtherPanels) outcomes_.closeOtherPanels();
  if (kind == TAB_LOGOUT) return showPage(LOGOUT_FRAME);
  if (kind == TAB_MIC || kind == TAB_MIC2) return showMicPage(kind == TAB_MIC2);
  if (kind == TAB_CAMERA) return showCameraPage();
  // Reached by TAB_MENU and by any kind not named above.
  showPage(MENU_FRAME);
}

void MenuTabAction::showPage(int frame) {
  // The sliders, the switches and the meter test open_ before they act. The two buttons below go
  // back to their plain form, so showMicPage sets its guide form only after calling this.
  open_ = true;
  if (frame != MIC_FRAME) meter_.stop();
  // Only the microphone page's guide form goes without it.
  panel_.find("camera_bt")->setVisible(true);
  panel_.find("close_bt")->setVisible(false);
  panel_.gotoAndStop(frame);
  panel_.setVisible(true);
  placePopUp(panel_);
  // On top of everything on the chat screen, the other pop-ups included.
  putOnTop(view_, panel_);
}

void MenuTabAction::showCameraPage() {
  showPage(CAMERA_FRAME);
  // Frame 2 is on here, the reverse of the microphone and sound switches, where on is frame 1.
  panel_.find("cameraOnOff_bt")->gotoAndStop(devices().cameraOn ? 2 : 1);
}

void MenuTabAction::showMicPage(bool guide) {
  showPage(MIC_FRAME);
  const OwnDevices now = devices();
  panel_.find("camera_bt")->setVisible(!guide);
  panel_.find("close_bt")->setVisible(guide);
  // The microphone's level starts empty and waits for a tick. Bars are set from the stay's
  // volumes: 50 puts one at half of TRACK, which sliderValue reads back as 50. The performer's
  // level shows the volume set, not a measured sound.
  mic_.level.setScaleX(0);
  meter_.reset();
  meter_.start();
  mic_.bar.setX(TRACK / 100 * now.micVolume);
  panel_.find("micOnOff_bt")->gotoAndStop(now.micOn ? kSwitchOn : kSwitchOff);
  performer_.bar.setX(TRACK / 100 * now.performerVolume);
  performer_.level.setScaleX(now.performerVolume / 100.0);
  panel_.find("micOnOff_Per_bt")->gotoAndStop(perOn_ ? kSwitchOn : kSwitchOff);
}

void MenuTabAction::meterTick() {
  if (!open_ || panel_.currentFrame() != MIC_FRAME || !outcomes_.micActivity) return;
  // Activity is cut at 100 and shown as a share of the full width, 40 as 0.4; a negative reading
  // keeps the last width.
  if (const double activity = outcomes_.micActivity(); activity >= 0) mic_.level.setScaleX(std::min(activity, 100.0) / 100);
}

void MenuTabAction::wireSlider(Slider& slider) {
  slider.bar.listen(EventType::PointerDown, "MenuTabAction.bar", [this, &slider](Event& e) {
    e.stopPropagation();
    grab(slider);
  });
  slider.meter.find("click_mc")->listen(EventType::PointerUp, "MenuTabAction.track", [this, &slider](Event& e) {
    if (dragging_) return;  // the drag's own release sets the value
    jump(slider, e.localPoint().x);
  });
}

void MenuTabAction::grab(Slider& slider) {
  if (!open_) return;
  // Touching a slider already switches its device on, before it moves. Moves only redraw; the
  // value goes to the stay once, on release.
  dragging_ = &slider;
  if (slider.performer) {
    panel_.find("micOnOff_Per_bt")->gotoAndStop(kSwitchOn);
    perOn_ = true;
  } else {
    panel_.find("micOnOff_bt")->gotoAndStop(kSwitchOn);
    if (outcomes_.setMicOn) outcomes_.setMicOn(true);
  }
  // The release counts wherever it happens on the chat screen.
  view_.listen(EventType::PointerMove, kDragListener, [this](Event& e) {
    if (dragging_) follow(*dragging_, e.stagePoint);
  });
  view_.listen(EventType::PointerUp, kDragListener, [this](Event& e) {
    if (!dragging_) return;
    follow(*dragging_, e.stagePoint);
    // Taken before letGo, which clears dragging_; the value is read from where the bar ended.
    Slider& slider = *dragging_;
    letGo();
    applySlider(slider, sliderValue(slider.bar.x()));
  });
}

void MenuTabAction::follow(Slider& slider, rt::display::Point stagePoint) {
  // Works in the meter's own units, and a finger past either end holds the bar at that end. The
  // microphone's level is left alone, as it shows input and not the setting.
  const double x = std::clamp(slider.meter.globalToLocal(stagePoint).x, 0.0, TRACK);
  slider.bar.setPosition(x, BAR_Y);
  if (slider.performer) slider.level.setScaleX(sliderValue(x) / 100.0);
}

void MenuTabAction::letGo() {
  // Sends no value: a drag cut short by remove leaves the stay's volume as it was, and the next
  // showMicPage puts the bar back to it.
  dragging_ = nullptr;
  view_.unlisten(EventType::PointerMove, kDragListener);
  view_.unlisten(EventType::PointerUp, kDragListener);
}

void MenuTabAction::jump(Slider& slider, double m) {
  if (!open_) return;
  // The track's local x runs opposite to the bar's, hence TRACK - m: a tap at a quarter of TRACK
  // puts the bar at three quarters and gives 75.
  const int value = sliderValue(TRACK - m);
  slider.bar.setX(std::clamp(TRACK - m, 0.0, TRACK));
  if (slider.performer) {
    panel_.find("micOnOff_Per_bt")->gotoAndStop(kSwitchOn);
    perOn_ = true;
    slider.level.setScaleX(value / 100.0);
  } else {
    panel_.find("micOnOff_bt")->gotoAndStop(kSwitchOn);
    if (outcomes_.setMicOn) outcomes_.setMicOn(true);
  }
  applySlider(slider, value);
}

void MenuTabAction::applySlider(Slider& slider, int value) {
  if (slider.performer) {
    if (outcomes_.setVolume) outcomes_.setVolume(value);
  } else if (outcomes_.setMicVolume) {
    outcomes_.setMicVolume(value);
  }
}

void MenuTabAction::toggleMic() {
  if (!open_) return;
  // The state comes from the stay, not from the switch's frame. Switching off also sends volume 0,
  // so bar and setting agree.
  const bool on = !devices().micOn;
  if (outcomes_.setMicOn) outcomes_.setMicOn(on);
  panel_.find("micOnOff_bt")->gotoAndStop(on ? kSwitchOn : kSwitchOff);
  // Switched on again, the level stays where it was until the slider moves.
  if (on) return;
  if (outcomes_.setMicVolume) outcomes_.setMicVolume(0);
  mic_.bar.setX(0);
}

void MenuTabAction::togglePerformerSound() {
  if (!open_) return;
  // The stay gets no on/off call for the performer's sound: off is sent as volume 0, and on
  // changes only the frame and perOn_.
  perOn_ = !perOn_;
  panel_.find("micOnOff_Per_bt")->gotoAndStop(perOn_ ? kSwitchOn : kSwitchOff);
  // Switched on again, the volume stays 0 until the slider moves.
  if (perOn_) return;
  if (outcomes_.setVolume) outcomes_.setVolume(0);
  performer_.bar.setX(0);
  performer_.level.setScaleX(0);
}

void MenuTabAction::toggleCamera() {
  if (!open_) return;
  const bool on = !devices().cameraOn;
  panel_.find("cameraOnOff_bt")->gotoAndStop(on ? 2 : 1);
  if (outcomes_.setCameraOn) outcomes_.setCameraOn(on);
  // Unlike the other two switches, this one closes the panel.
  remove();
}

void MenuTabAction::remove() {
  open_ = false;
  meter_.stop();
  letGo();
  panel_.setVisible(false);
}

}  // namespace app
