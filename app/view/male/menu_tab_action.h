#pragma once
// The member's menu panel on the chat screen: menuTab inside view_mc (design/menu_panel.json),
// hidden until opened. One panel exists at most: addTab shows it on a page, creating the
// instance when none is open; isView says whether it is open; UnInitialize closes it when
// open; remove closes it.
//
// Pages by kind: TAB_MENU frame 1 (camera_bt, mic_bt, dia_bt, logout_bt), TAB_CAMERA frame 2
// (cameraOnOff_bt), TAB_MIC frame 3 (the member's microphone and the performer's sound, each
// a switch and a slider; camera_bt), TAB_MIC2 the same in its guide form (close_bt instead
// of camera_bt), TAB_LOGOUT frame 4 (ok_bt, cancel_bt). batu_bt closes every page.
//
// Sliders: a bar on a 170-unit track, value floor(x / 170 x 100); a value v puts the bar at
// 1.7 v. Pressing the bar drags it until the pointer is released anywhere; a tap on the track
// (click_mc, whose own x runs from the track's right end) jumps there. The microphone's
// input meter follows its activity every 100 ms while the microphone page shows. The
// performer's sound switch lives here, for the run; the other switches and levels are the
// stay's.

#include <functional>
#include <span>
#include <string_view>

#include "app/room/member_room_view.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct MenuTabOutcomes {
  std::function<void()> stopView;    // the member leaves the room
  std::function<void()> viewDiaWeb;  // the diamond page over the chat screen
  // The point, present and two-person panels make way when a page opens.
  std::function<void()> closeOtherPanels;
  std::function<OwnDevices()> devices;
  std::function<void(bool on)> setMicOn;
  std::function<void(int level)> setMicVolume;
  std::function<void(int level)> setVolume;  // the performer's sound
  // The camera switch; during a two-shot it starts or stops his camera.
  std::function<void(bool on)> setCameraOn;
  // 0-100 of the microphone at hand; negative while none is available.
  std::function<double()> micActivity;
};

class MenuTabAction {
 public:
  static constexpr std::string_view TAB_MENU = "menu";
  static constexpr std::string_view TAB_MIC = "mic";
  static constexpr std::string_view TAB_MIC2 = "mic2";
  static constexpr std::string_view TAB_CAMERA = "camera";
  static constexpr std::string_view TAB_LOGOUT = "logout";

  static constexpr int MENU_FRAME = 1;
  static constexpr int CAMERA_FRAME = 2;
  static constexpr int MIC_FRAME = 3;
  static constexpr int LOGOUT_FRAME = 4;

  static constexpr double TRACK = 170;  // a slider's track, bar x 0 to 170
  static constexpr double BAR_Y = -8;
  static constexpr rt::TimeMs METER_MS = 100;

  // The value of a bar at `x`, 0-100.
  static int sliderValue(double x);

  // The elements of view_mc the panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs().
  MenuTabAction(rt::EventLoop& loop, rt::display::Element& view, MenuTabOutcomes outcomes);
  ~MenuTabAction();
  MenuTabAction(const MenuTabAction&) = delete;
  MenuTabAction& operator=(const MenuTabAction&) = delete;

  void addTab(std::string_view kind);
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

  bool performerSoundOn() const { return perOn_; }

 private:
  struct Slider {
    rt::display::Element& meter;  // micMeter_mc or micMeter_Per_mc
    rt::display::Element& bar;
    rt::display::Element& level;  // meter_mc.volume_mc
    bool performer;
  };

  void showPage(int frame);
  void showMicPage(bool guide);
  void showCameraPage();
  void wireSlider(Slider& slider);
  void grab(Slider& slider);
  void follow(Slider& slider, rt::display::Point stagePoint);
  void letGo();
  void jump(Slider& slider, double m);
  void applySlider(Slider& slider, int value);
  void toggleMic();
  void toggleCamera();
  void togglePerformerSound();
  void meterTick();
  OwnDevices devices() const;

  rt::display::Element& view_;
  rt::display::Element& panel_;
  MenuTabOutcomes outcomes_;
  rt::Timer meter_;
  Slider mic_;
  Slider performer_;
  Slider* dragging_ = nullptr;
  bool open_ = false;
  bool perOn_ = true;
};

}  // namespace app
