/*
 * Opens, fills and closes the present panel, with open_ as the gate on both sides: getInstance
 * returns early while it is set, send while it is clear. Messages and amounts are fetched at each
 * opening and stay as they are until the next one. The buttons are wired once, in the constructor,
 * and their actions capture this, so the object must outlive the panel's events.
 */
#include "app/view/male/chip_tab_action.h"

#include <string>

#include "app/movie_controller.h"
#include "app/view/male/panel_on_top.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Requirement;

// point_tx is not required here, so getInstance tests for it; present_tx is listed and used
// without a test.
const Requirement kNeeds[] = {
    {"view_mc.presentTab", ElementKind::Clip},
    {"view_mc.presentTab.batu_bt", ElementKind::Clip, 2},
    {"view_mc.presentTab.present1", ElementKind::Clip, 2},
    {"view_mc.presentTab.present1.present_tx", ElementKind::Text},
    {"view_mc.presentTab.present2", ElementKind::Clip, 2},
    {"view_mc.presentTab.present2.present_tx", ElementKind::Text},
    {"view_mc.presentTab.present3", ElementKind::Clip, 2},
    {"view_mc.presentTab.present3.present_tx", ElementKind::Text},
};

std::string presentName(int present) { return "present" + std::to_string(present); }

void wire(Element& button, std::function<void()> action) {
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action));
}

}  // namespace

std::span<const Requirement> ChipTabAction::needs() { return kNeeds; }

ChipTabAction::ChipTabAction(Element& view, ChipTabOutcomes outcomes)
    : view_(view), panel_(*view.find("presentTab")), outcomes_(std::move(outcomes)) {
  panel_.setVisible(false);
  wire(*panel_.find("batu_bt"), [this] { remove(); });
  for (int n = 1; n <= PRESENTS; ++n) wire(*panel_.find(presentName(n)), [this, n] { send(n); });
}

void ChipTabAction::getInstance() {
  if (open_) return;
  const ChipInfo chips = outcomes_.chipInfo ? outcomes_.chipInfo() : ChipInfo{};
  // Tested before closeOtherPanels, so a stay with nothing to give leaves the other panels as they
  // were.
  if (!chips.any()) return;
  open_ = true;
  if (outcomes_.closeOtherPanels) outcomes_.closeOtherPanels();
  for (int n = 1; n <= PRESENTS; ++n) {
    Element& button = *panel_.find(presentName(n));
    // Presents count from 1 and the arrays from 0: present3 shows chipPoint[2] and chipMessage[2].
    const auto i = static_cast<std::size_t>(n - 1);
    button.gotoAndStop(1);
    // An amount of 0 is no present to give.
    button.setVisible(chips.chipPoint[i] > 0);
    button.find<rt::display::TextField>("present_tx")->setText(chips.chipMessage[i]);
    if (auto* points = button.find<rt::display::TextField>("point_tx"))
      points->setText(std::to_string(chips.chipPoint[i]) + "pts");
  }
  panel_.setVisible(true);
  putOnTop(view_, panel_);
}

void ChipTabAction::remove() {
  open_ = false;
  panel_.setVisible(false);
}

void ChipTabAction::send(int present) {
  if (!open_) return;
  // Closed first: the present goes out once for this tap, however long the room takes.
  remove();
  if (outcomes_.transChipPoint) outcomes_.transChipPoint(present);
}

}  // namespace app
