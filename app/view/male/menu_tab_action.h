#pragma once
// The member's menu panel on the chat screen: menuTab inside view_mc (design/menu_panel.json),
// hidden until opened. One panel exists at most: addTab shows it on a page, creating the
// instance when none is open; isView says whether it is open; UnInitialize closes it when
// open; remove closes it.
//
// Pages by kind: TAB_MENU frame 1 (batu_bt, camera_bt, mic_bt, dia_bt, logout_bt) and
// TAB_LOGOUT frame 4 (batu_bt, ok_bt, cancel_bt). batu_bt and cancel_bt close on a release
// while pressed; logout_bt goes to the logout page and ok_bt leaves the room, both on any
// release; dia_bt opens the diamond page with the panel left open. The camera and the
// microphone pages (frames 2 and 3) are not built yet: their kinds and camera_bt / mic_bt
// only write a debug line.

#include <functional>
#include <span>
#include <string_view>

#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct MenuTabOutcomes {
  std::function<void()> stopView;    // the member leaves the room
  std::function<void()> viewDiaWeb;  // the diamond page over the chat screen
};

class MenuTabAction {
 public:
  static constexpr std::string_view TAB_MENU = "menu";
  static constexpr std::string_view TAB_MIC = "mic";
  static constexpr std::string_view TAB_MIC2 = "mic2";
  static constexpr std::string_view TAB_CAMERA = "camera";
  static constexpr std::string_view TAB_LOGOUT = "logout";

  static constexpr int MENU_FRAME = 1;
  static constexpr int LOGOUT_FRAME = 4;

  // The elements of view_mc the panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs().
  MenuTabAction(rt::display::Element& view, MenuTabOutcomes outcomes);

  void addTab(std::string_view kind);
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

 private:
  void showPage(int frame);

  rt::display::Element& view_;
  rt::display::Element& panel_;
  MenuTabOutcomes outcomes_;
  bool open_ = false;
};

}  // namespace app
