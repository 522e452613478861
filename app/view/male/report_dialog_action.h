#pragma once
// The member's report dialog: ReportDialog inside main_mc (design/report_dialog.json), over
// the whole chat screen, hidden until shown. One dialog exists at most: showDialog fills it
// from the stay's report targets (the performer first, then the members who wrote) with
// the first selected and brings it to the top (again, when it is open already); isView
// says whether it is open; UnInitialize closes it.
//
// The list shows six rows at a time (row1_bt..row6_bt, frame 3 selected); up_bt and
// down_bt move it when there are more targets. report_bt acts on the selected entry:
// the performer -> doReport (the member leaves the room); a member -> doReportMember (his
// lines are hidden for the rest of the stay); then the dialog closes. cancel_bt closes it.
// Both act on any release on them.

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"

namespace app {

struct ReportDialogOutcomes {
  std::function<std::vector<std::string>()> createReportTargetList;
  std::function<void()> doReport;
  std::function<void(std::string_view handle)> doReportMember;
};

class ReportDialogAction {
 public:
  static constexpr std::string_view ITEM_PERFORMER = "performer";
  static constexpr std::string_view ITEM_MEMBER = "member";
  static constexpr int ROWS = 6;
  static constexpr int SELECTED_FRAME = 3;

  struct Item {
    std::string_view type;  // ITEM_PERFORMER or ITEM_MEMBER
    std::string label;      // the handle as shown
    std::string data;       // the handle
  };

  static std::span<const rt::display::Requirement> needs();

  // `root` is main_mc, loaded with needs().
  ReportDialogAction(rt::display::Element& root, ReportDialogOutcomes outcomes);

  void showDialog();
  bool isView() const { return open_; }
  void UnInitialize() {
    if (open_) remove();
  }
  void remove();

  const std::vector<Item>& items() const { return items_; }
  std::optional<std::size_t> selected() const { return selected_; }

 private:
  void drawRows();
  void report();
  void scroll(int by);

  rt::display::Element& root_;
  rt::display::Element& dialog_;
  ReportDialogOutcomes outcomes_;
  std::vector<Item> items_;
  std::optional<std::size_t> selected_;
  std::size_t first_ = 0;  // the entry in the top row
  bool open_ = false;
};

}  // namespace app
