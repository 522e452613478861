#pragma once
// The privacy filter dialog over the performer view (design/performer_filter_dialog.json,
// root filter_mc): no_bt, alpha_bt and view_bt pick what her two-shot partner sees of his
// own picture; the current filter's button shows look 2. A release anywhere on the panel
// closes it, on a filter button after changing to that filter. One at most (SingleInstance).

#include <memory>
#include <span>

#include "app/performer/performer_controls.h"
#include "app/view/performer/choice_panel.h"
#include "app/view/performer/performer_panel_host.h"
#include "app/view/performer/single_instance.h"

namespace app::performer {

class FilterDialogAction : public SingleInstance<FilterDialogAction> {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_filter_dialog.json";
  static constexpr std::string_view ROOT = "filter_mc";
  static std::span<const rt::display::Requirement> needs();

  // Opens the dialog when none is open and returns the open one; null only when the
  // design file is broken (an error line names what it lacks).
  static FilterDialogAction* getInstance(const PerformerPanelHost& host, PerformerControls& controls);

  rt::display::Element& panel() { return *panel_; }

 private:
  friend class SingleInstance<FilterDialogAction>;
  FilterDialogAction(const PerformerPanelHost& host, PerformerControls& controls, rt::display::Element::Ptr panel);
  void close();

  rt::EventLoop& loop_;
  rt::display::Element::Ptr panel_;
  ChoicePanel choices_;
};

}  // namespace app::performer
