/*
 * Opens the privacy filter dialog through SingleInstance and leaves the buttons to a ChoicePanel.
 * The current MemberFilter goes in as an int, and a picked state comes back through the callback
 * to changeMemberFilter.
 */
#include "app/view/performer/filter_dialog_action.h"

namespace app::performer {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"no_bt", ElementKind::Clip, 2},
    {"alpha_bt", ElementKind::Clip, 2},
    {"view_bt", ElementKind::Clip, 2},
};

const Choice kStates[] = {
    {"no_bt", static_cast<int>(MemberFilter::NO)},
    {"alpha_bt", static_cast<int>(MemberFilter::ALPHA)},
    {"view_bt", static_cast<int>(MemberFilter::VIEW)},
};

}  // namespace

std::span<const Requirement> FilterDialogAction::needs() { return kNeeds; }

FilterDialogAction* FilterDialogAction::getInstance(const PerformerPanelHost& host, PerformerControls& controls) {
  return open(host, "privacy filter dialog", controls);
}

// The callback keeps a reference to `controls`, so they must outlive the dialog. choices_ is built
// on *panel_, which is why panel_ is declared first.
FilterDialogAction::FilterDialogAction(const PerformerPanelHost& host, PerformerControls& controls,
                                       rt::display::Element::Ptr panel)
    : loop_(host.loop),
      panel_(std::move(panel)),
      choices_(
          *panel_, kStates, static_cast<int>(controls.getMemberFilter()),
          [&controls](int state) { controls.changeMemberFilter(static_cast<MemberFilter>(state)); },
          [this] { close(); }) {}

// May run inside the panel's own listener: retire only posts the object's end.
void FilterDialogAction::close() {
  takeOff(*panel_);
  retire(loop_);
}

}  // namespace app::performer
