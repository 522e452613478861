/*
 * Lets the member pick one entry from a list of report targets and passes the choice on.
 * showDialog copies the targets into items_, and selected_ and first_ are indexes into that copy,
 * so scrolling does not change the selection. Changes to either index end in drawRows, which sets
 * all rows and arrows anew. report closes the dialog before it calls out.
 */
#include "app/view/male/report_dialog_action.h"

#include <algorithm>

#include "app/chat/chat_line_markup.h"
#include "app/movie_controller.h"
#include "app/view/male/panel_on_top.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Requirement;
using Looks = MovieController::Looks;
using ActsOn = MovieController::ActsOn;
using Reset = MovieController::Reset;

// Rows 2 to 5 are not listed, yet the constructor dereferences all six, so a design must carry
// them as well.
const Requirement kNeeds[] = {
    {"ReportDialog", ElementKind::Clip},
    {"ReportDialog.report_bt", ElementKind::Clip, 2},
    {"ReportDialog.cancel_bt", ElementKind::Clip, 2},
    {"ReportDialog.list.up_bt", ElementKind::Clip, 2},
    {"ReportDialog.list.down_bt", ElementKind::Clip, 2},
    {"ReportDialog.list.row1_bt", ElementKind::Clip, 4},
    {"ReportDialog.list.row1_bt.label_tx", ElementKind::Text},
    {"ReportDialog.list.row6_bt", ElementKind::Clip, 4},
    {"ReportDialog.list.row6_bt.label_tx", ElementKind::Text},
};

std::string rowName(int row) { return "list.row" + std::to_string(row + 1) + "_bt"; }

}  // namespace

std::span<const Requirement> ReportDialogAction::needs() { return kNeeds; }

ReportDialogAction::ReportDialogAction(Element& root, ReportDialogOutcomes outcomes)
    : root_(root), dialog_(*root.find("ReportDialog")), outcomes_(std::move(outcomes)) {
  dialog_.setVisible(false);
  for (const char* name : {"report_bt", "cancel_bt", "list.up_bt", "list.down_bt"})
    MovieController::addPressLook(*dialog_.find(name));
  MovieController::onRelease(*dialog_.find("report_bt"), [this] { report(); }, ActsOn::AnyRelease);
  MovieController::onRelease(*dialog_.find("cancel_bt"), [this] { remove(); }, ActsOn::AnyRelease);
  MovieController::onRelease(*dialog_.find("list.up_bt"), [this] { scroll(-1); });
  MovieController::onRelease(*dialog_.find("list.down_bt"), [this] { scroll(1); });
  for (int row = 0; row < ROWS; ++row) {
    Element& button = *dialog_.find(rowName(row));
    // Frames 1/2 an entry, 3/4 the selected one, each idle and pressed.
    MovieController::addPressLook(button, Looks::Paired);
    MovieController::onRelease(
        button,
        [this, row] {
          // The row is a place on screen: with first_ at 3, the third row (row 2) selects entry 5.
          // Past the end of the list the selection stays as it was.
          const std::size_t index = first_ + static_cast<std::size_t>(row);
          if (index < items_.size()) selected_ = index;
          drawRows();
        },
        ActsOn::PressedLook, Reset::Keep, Looks::Paired);
  }
}

void ReportDialogAction::showDialog() {
  items_.clear();
  const auto targets = outcomes_.createReportTargetList ? outcomes_.createReportTargetList() : std::vector<std::string>{};
  // items_ is empty only for the first target, which makes that one the performer. The label is
  // decoded for display; data keeps the handle as it came, for doReportMember.
  for (const auto& handle : targets)
    items_.push_back({items_.empty() ? ITEM_PERFORMER : ITEM_MEMBER, ChatLineMarkup::decodeEntities(handle), handle});
  // Without targets the dialog still opens, but nothing is selected and report does nothing.
  selected_ = items_.empty() ? std::nullopt : std::optional<std::size_t>(0);
  first_ = 0;
  drawRows();
  open_ = true;
  dialog_.setVisible(true);
  putOnTop(root_, dialog_);
}

void ReportDialogAction::remove() {
  open_ = false;
  dialog_.setVisible(false);
}

void ReportDialogAction::scroll(int by) {
  // The highest top row that still fills the list: 2 for eight entries, 0 for six or fewer. The
  // test keeps the unsigned subtraction from wrapping.
  const std::size_t last = items_.size() > ROWS ? items_.size() - ROWS : 0;
  first_ = by < 0 ? (first_ > 0 ? first_ - 1 : 0) : std::min(first_ + 1, last);
  drawRows();
}

void ReportDialogAction::drawRows() {
  for (int row = 0; row < ROWS; ++row) {
    Element& button = *dialog_.find(rowName(row));
    const std::size_t index = first_ + static_cast<std::size_t>(row);
    button.setVisible(index < items_.size());
    if (index >= items_.size()) continue;
    button.find<rt::display::TextField>("label_tx")->setText(items_[index].label);
    // An empty selected_ equals no index, so no row is then marked.
    button.gotoAndStop(selected_ == index ? SELECTED_FRAME : 1);
  }
  dialog_.find("list.up_bt")->setVisible(first_ > 0);
  // With eight entries the down button shows at first_ 0 and 1 and goes at 2.
  dialog_.find("list.down_bt")->setVisible(first_ + ROWS < items_.size());
}

void ReportDialogAction::report() {
  if (!open_ || !selected_ || *selected_ >= items_.size()) return;
  // A copy, since the callback receives a view of its handle and could refill items_ by showing
  // the dialog again.
  const Item item = items_[*selected_];
  remove();
  if (item.type == ITEM_PERFORMER) {
    if (outcomes_.doReport) outcomes_.doReport();
  } else if (outcomes_.doReportMember) {
    outcomes_.doReportMember(item.data);
  }
}

}  // namespace app
