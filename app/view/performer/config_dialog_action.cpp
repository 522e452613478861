/*
 * Opens the camera quality dialog and ties its buttons to PerformerControls. getInstance passes
 * the controls through open to the constructor, which gives ChoicePanel the level table and the
 * current quality; a pick changes the quality, and the release then closes the dialog.
 */
#include "app/view/performer/config_dialog_action.h"

namespace app::performer {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"wifi_bt", ElementKind::Clip, 2},
    {"high_bt", ElementKind::Clip, 2},
    {"normal_bt", ElementKind::Clip, 2},
    {"low_bt", ElementKind::Clip, 2},
};

// Each button named here must also be in kNeeds, because ChoicePanel uses what find returns
// without a test.
const Choice kLevels[] = {
    {"wifi_bt", static_cast<int>(CamQuality::GT)},
    {"high_bt", static_cast<int>(CamQuality::HIGH)},
    {"normal_bt", static_cast<int>(CamQuality::MID)},
    {"low_bt", static_cast<int>(CamQuality::LOW)},
};

}  // namespace

std::span<const Requirement> ConfigDialogAction::needs() { return kNeeds; }

ConfigDialogAction* ConfigDialogAction::getInstance(const PerformerPanelHost& host, PerformerControls& controls) {
  return open(host, "camera quality dialog", controls);
}

ConfigDialogAction::ConfigDialogAction(const PerformerPanelHost& host, PerformerControls& controls,
                                       rt::display::Element::Ptr panel)
    : loop_(host.loop),
      panel_(std::move(panel)),
      choices_(
          *panel_, kLevels, static_cast<int>(controls.getQuality()),
          [&controls](int level) { controls.changeViewMode(static_cast<CamQuality>(level)); }, [this] { close(); }) {}

// Runs inside the panel's own release handler, while ChoicePanel's callback is still on the stack.
void ConfigDialogAction::close() {
  takeOff(*panel_);
  retire(loop_);
}

}  // namespace app::performer
