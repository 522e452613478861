#pragma once
// The sound dialog over the performer view (design/performer_sound_dialog.json, root
// sound_mc): her microphone's level and the two-shot partner's volume, each a slider
// (micMeter_mc, micMeter_Per_mc: the knob `bar` moving 0 to 170 units, the tap area
// `click_mc`, whose units run from the slider's right end, and the level meter `meter_mc`,
// a bar scaled 0 to 1) with its on/off switch (micOnOff_bt, micOnOff_Per_bt: look 1 on,
// 2 off), and the close button batu_bt. A knob at x stands for the level
// floor(x / 170 x 100). While open, the microphone meter follows the microphone's
// activity level, sampled at the stage's frame rate (paused while its knob is dragged).
// One at most (SingleInstance).

#include <memory>
#include <optional>
#include <span>

#include "app/performer/performer_controls.h"
#include "app/view/performer/performer_panel_host.h"
#include "app/view/performer/single_instance.h"
#include "runtime/core/timer.h"

namespace app::performer {

class SoundAction : public SingleInstance<SoundAction> {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_sound_dialog.json";
  static constexpr std::string_view ROOT = "sound_mc";
  static constexpr double KNOB_RANGE = 170;
  static std::span<const rt::display::Requirement> needs();

  // The level a knob position stands for, 0 to 100.
  static int levelAt(double knobX);

  // Opens the dialog when none is open and returns the open one; null only when the
  // design file is broken (an error line names what it lacks).
  static SoundAction* getInstance(const PerformerPanelHost& host, PerformerControls& controls);

  rt::display::Element& panel() { return *panel_; }
  ~SoundAction();

 private:
  friend class SingleInstance<SoundAction>;

  struct Slider {
    rt::display::Element& slider;
    rt::display::Element& knob;
    rt::display::Element& meter;
    rt::display::Element& tap;
    rt::display::Element& toggle;
  };
  enum class Which { Mic, Partner };

  SoundAction(const PerformerPanelHost& host, PerformerControls& controls, rt::display::Element::Ptr panel);
  Slider sliderOf(std::string_view slider, std::string_view toggle);
  Slider& slider(Which which) { return which == Which::Mic ? mic_ : partner_; }
  void wireSlider(Which which);
  void startDrag(Which which, const rt::display::Event& press);
  void dragTo(const rt::display::Event& move);
  void endDrag();
  void tapped(Which which, double u);
  void setLevel(Which which, int level);
  void toggleMic();
  void togglePartner();
  void sampleMicrophone();
  void close();

  rt::EventLoop& loop_;
  PerformerControls& controls_;
  rt::display::Element::Ptr panel_;
  Slider mic_;
  Slider partner_;
  rt::Timer meterClock_;
  std::optional<Which> dragging_;
  double dragOffset_ = 0;
  rt::display::Element* dragRoot_ = nullptr;  // the stage's root, listened to while dragging
};

}  // namespace app::performer
