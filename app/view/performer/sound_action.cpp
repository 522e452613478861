/*
 * Runs two sliders, the microphone's and the partner's, through shared code that a Which value
 * steers. A drag or a tap moves the knob, levelAt turns its position into 0 to 100, and setLevel
 * passes that to PerformerControls. The partner's meter shows the set volume, while the
 * microphone's shows live activity sampled by meterClock_. dragging_ and dragRoot_ hold the state
 * of a drag, and endDrag is the one place that clears them.
 */
#include "app/view/performer/sound_action.h"

#include <algorithm>
#include <cmath>

#include "app/movie_controller.h"
#include "runtime/display/stage.h"
#include "runtime/media/microphone.h"

namespace app::performer {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Event;
using rt::display::EventType;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"batu_bt", ElementKind::Clip, 2},
    {"micMeter_mc.bar", ElementKind::Clip},
    {"micMeter_mc.click_mc", ElementKind::Clip},
    {"micMeter_mc.meter_mc", ElementKind::Clip},
    {"micOnOff_bt", ElementKind::Clip, 2},
    {"micMeter_Per_mc.bar", ElementKind::Clip},
    {"micMeter_Per_mc.click_mc", ElementKind::Clip},
    {"micMeter_Per_mc.meter_mc", ElementKind::Clip},
    {"micOnOff_Per_bt", ElementKind::Clip, 2},
};

constexpr int kOnLook = 1;
constexpr int kOffLook = 2;
// One key for the knob's press and the screen's move and release, so endDrag can remove exactly
// its own listeners from the root.
constexpr const char* kDragKey = "SoundAction.drag";

}  // namespace

std::span<const Requirement> SoundAction::needs() { return kNeeds; }

// With the knob range at 170, x = 85 gives 50 and x = 95 gives 55, as fractions are dropped. Level
// 29 sits at 49.3; should the division come out a hair under 29, the small addition keeps it from
// reading 28.
int SoundAction::levelAt(double knobX) {
  // A knob placed at 1.7 x level must read back as that level, whatever the rounding of x.
  const double level = std::floor(std::clamp(knobX, 0.0, KNOB_RANGE) * 100 / KNOB_RANGE + 1e-9);
  return static_cast<int>(level);
}

SoundAction* SoundAction::getInstance(const PerformerPanelHost& host, PerformerControls& controls) {
  return open(host, "sound dialog", controls);
}

// sliderOf reads panel_, so panel_ has to be declared before mic_ and partner_.
SoundAction::SoundAction(const PerformerPanelHost& host, PerformerControls& controls, Element::Ptr panel)
    : loop_(host.loop),
      controls_(controls),
      panel_(std::move(panel)),
      mic_(sliderOf("micMeter_mc", "micOnOff_bt")),
      partner_(sliderOf("micMeter_Per_mc", "micOnOff_Per_bt")),
      meterClock_(host.loop, 1000 / rt::display::Stage::kFrameRate) {
  wireButton(*panel_->find("batu_bt"), [this] { close(); });

  mic_.meter.setScaleX(0);
  if (!controls_.isMicOn()) {
    mic_.toggle.gotoAndStop(kOffLook);
    mic_.knob.setX(0);
  } else {
    mic_.toggle.gotoAndStop(kOnLook);
    mic_.knob.setX(KNOB_RANGE / 100 * controls_.micVol());
  }
  partner_.knob.setX(KNOB_RANGE / 100 * controls_.perVol());
  partner_.meter.setScaleX(controls_.perVol() / 100.0);
  partner_.toggle.gotoAndStop(controls_.isPerOn() ? kOnLook : kOffLook);

  wireSlider(Which::Mic);
  wireSlider(Which::Partner);
  // The toggles are wired without the press look, because their looks 1 and 2 already stand for on
  // and off.
  MovieController::onRelease(
      mic_.toggle, [this] { toggleMic(); }, MovieController::ActsOn::AnyRelease, MovieController::Reset::Keep);
  MovieController::onRelease(
      partner_.toggle, [this] { togglePartner(); }, MovieController::ActsOn::AnyRelease, MovieController::Reset::Keep);
  mic_.toggle.setButtonMode(true);
  partner_.toggle.setButtonMode(true);

  meterClock_.onTick = [this] { sampleMicrophone(); };
  meterClock_.start();
}

// The drag listeners sit on the stage root, outside the panel, and capture this; they must not
// outlive the dialog.
SoundAction::~SoundAction() { endDrag(); }

// The parts are dereferenced unchecked: kNeeds names them, so a loaded panel has them. The
// references hold as long as panel_ does.
SoundAction::Slider SoundAction::sliderOf(std::string_view slider, std::string_view toggle) {
  auto& s = *panel_->find(slider);
  return {s, *s.child("bar"), *s.child("meter_mc"), *s.child("click_mc"), *panel_->find(toggle)};
}

void SoundAction::wireSlider(Which which) {
  auto& s = slider(which);
  s.knob.setButtonMode(true);
  s.knob.listen(EventType::PointerDown, kDragKey, [this, which](Event& e) { startDrag(which, e); });
  s.tap.listen(EventType::PointerUp, "SoundAction.tap", [this, which](Event& e) {
    // A drag that ends over the track is the drag's release, not a tap.
    if (!dragging_) tapped(which, e.localPoint().x);
  });
}

void SoundAction::startDrag(Which which, const Event& press) {
  auto& s = slider(which);
  dragging_ = which;
  // Keeps the distance between finger and knob so that the knob doesn't jump: pressed at 90 with
  // the knob at 85, the offset is 5, and a move to 100 puts the knob at 95.
  dragOffset_ = s.slider.globalToLocal(press.stagePoint).x - s.knob.x();
  if (which == Which::Mic) {
    meterClock_.stop();
    mic_.toggle.gotoAndStop(kOnLook);
    controls_.setMicOn(true);
  } else {
    partner_.toggle.gotoAndStop(kOnLook);
    controls_.setPerVolOn(true);
  }
  // The finger may leave the slider: the whole screen follows it until the release.
  auto* stage = panel_->stage();
  if (!stage) return;
  dragRoot_ = &stage->root();
  dragRoot_->listen(EventType::PointerMove, kDragKey, [this](Event& e) { dragTo(e); });
  dragRoot_->listen(EventType::PointerUp, kDragKey, [this](Event& e) {
    dragTo(e);
    // Copied before endDrag, which empties dragging_.
    const Which which = *dragging_;
    endDrag();
    setLevel(which, levelAt(slider(which).knob.x()));
  });
}

// Only the knob and the partner's meter follow the finger; the controls get the level once, at the
// release.
void SoundAction::dragTo(const Event& move) {
  if (!dragging_) return;
  auto& s = slider(*dragging_);
  s.knob.setX(std::clamp(s.slider.globalToLocal(move.stagePoint).x - dragOffset_, 0.0, KNOB_RANGE));
  if (*dragging_ == Which::Partner) s.meter.setScaleX(levelAt(s.knob.x()) / 100.0);
}

// Also called when no drag is on: an empty dragging_ doesn't equal Which::Mic, so the clock
// restarts only after a microphone drag. That test has to come before the reset.
void SoundAction::endDrag() {
  if (dragRoot_) {
    dragRoot_->unlisten(EventType::PointerMove, kDragKey);
    dragRoot_->unlisten(EventType::PointerUp, kDragKey);
    dragRoot_ = nullptr;
  }
  if (dragging_ == Which::Mic) meterClock_.start();
  dragging_.reset();
}

// The track's own x runs against the knob's, hence the subtraction: a tap at 51 puts the knob at
// 119, which is level 70. The tap also switches that side on.
void SoundAction::tapped(Which which, double u) {
  auto& s = slider(which);
  s.knob.setX(std::clamp(KNOB_RANGE - u, 0.0, KNOB_RANGE));
  s.toggle.gotoAndStop(kOnLook);
  if (which == Which::Mic)
    controls_.setMicOn(true);
  else
    controls_.setPerVolOn(true);
  setLevel(which, levelAt(s.knob.x()));
}

void SoundAction::setLevel(Which which, int level) {
  if (which == Which::Mic) {
    controls_.setMicVol(level);
    controls_.setMicGain(level);
    // The microphone's meter is left alone here, since sampleMicrophone drives it.
    return;
  }
  partner_.meter.setScaleX(level / 100.0);
  controls_.setVolume(level);
}

void SoundAction::toggleMic() {
  if (controls_.changeMicOn()) {
    mic_.toggle.gotoAndStop(kOnLook);
    return;
  }
  // Off keeps the level she chose (micVol); only the gain goes to zero.
  mic_.toggle.gotoAndStop(kOffLook);
  mic_.knob.setX(0);
  mic_.meter.setScaleX(0);
  controls_.setMicGain(0);
}

// changePerVolOn returns the new state; off also takes the volume, knob and meter to zero.
void SoundAction::togglePartner() {
  if (controls_.changePerVolOn()) {
    partner_.toggle.gotoAndStop(kOnLook);
    return;
  }
  partner_.toggle.gotoAndStop(kOffLook);
  controls_.setVolume(0);
  partner_.knob.setX(0);
  partner_.meter.setScaleX(0);
}

void SoundAction::sampleMicrophone() {
  auto* microphone = controls_.microphone();
  // Nothing captured (no microphone, or none attached while she is on a break) reads as silence.
  const double level = microphone ? microphone->activityLevel() : -1;
  // The clamp turns the -1 for silence into an empty meter; an activity of 40 gives a scale of
  // 0.4.
  mic_.meter.setScaleX(std::clamp(level, 0.0, 100.0) / 100);
}

void SoundAction::close() {
  // endDrag comes first because it restarts meterClock_ after a microphone drag; stopping the
  // clock before it would leave it ticking on a closed panel.
  endDrag();
  meterClock_.stop();
  takeOff(*panel_);
  retire(loop_);
}

}  // namespace app::performer
