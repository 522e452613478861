#pragma once
// The camera quality dialog over the performer view (design/performer_config_dialog.json,
// root config_mc): wifi_bt, high_bt, normal_bt and low_bt pick the quality levels, best
// first; the current level's button shows look 2. A release anywhere on the panel closes
// it, on a level button after changing to that level. One at most (SingleInstance).

#include <memory>
#include <span>

#include "app/performer/performer_controls.h"
#include "app/view/performer/choice_panel.h"
#include "app/view/performer/performer_panel_host.h"
#include "app/view/performer/single_instance.h"

namespace app::performer {

class ConfigDialogAction : public SingleInstance<ConfigDialogAction> {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_config_dialog.json";
  static constexpr std::string_view ROOT = "config_mc";
  static std::span<const rt::display::Requirement> needs();

  // Opens the dialog when none is open and returns the open one; null only when the
  // design file is broken (an error line names what it lacks).
  static ConfigDialogAction* getInstance(const PerformerPanelHost& host, PerformerControls& controls);

  rt::display::Element& panel() { return *panel_; }

 private:
  friend class SingleInstance<ConfigDialogAction>;
  ConfigDialogAction(const PerformerPanelHost& host, PerformerControls& controls, rt::display::Element::Ptr panel);
  void close();

  rt::EventLoop& loop_;
  rt::display::Element::Ptr panel_;
  ChoicePanel choices_;
};

}  // namespace app::performer
