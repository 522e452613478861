#pragma once
// The member's present panel on the chat screen: presentTab inside view_mc
// (design/present_panel.json, hidden until opened). One panel exists at most: getInstance
// opens it, unless the stay offers no present (all three amounts 0), isView says whether it
// is open, UnInitialize and remove close it.
//
// present1..present3 show the stay's present messages and their points; a tap sends that
// present once ("transChipPoint", no confirmation, no local echo: the balance falls when
// the room says so) and closes the panel, so a further tap finds nothing to send.

#include <functional>
#include <span>

#include "app/room/chip_info.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct ChipTabOutcomes {
  std::function<ChipInfo()> chipInfo;
  std::function<void(int present)> transChipPoint;  // 1, 2 or 3
  // Opening this panel closes the menu, point and two-person panels.
  std::function<void()> closeOtherPanels;
};

class ChipTabAction {
 public:
  static constexpr int PRESENTS = 3;

  static std::span<const rt::display::Requirement> needs();

  // `view` is view_mc, loaded with needs().
  ChipTabAction(rt::display::Element& view, ChipTabOutcomes outcomes);

  void getInstance();
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

 private:
  void send(int present);

  rt::display::Element& view_;
  rt::display::Element& panel_;
  ChipTabOutcomes outcomes_;
  bool open_ = false;
};

}  // namespace app
