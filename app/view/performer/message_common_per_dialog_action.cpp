/*
 * Shows one reusable panel as four different confirmations. Each view call hands show a look and
 * two actions, and show rewires both buttons before it brings the panel up. The choice goes to
 * PerformerControls, and close then takes the panel off and gives up the instance. A later
 * question therefore starts again from getInstance.
 */
#include "app/view/performer/message_common_per_dialog_action.h"

#include "runtime/display/text_field.h"

namespace app::performer {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

// The root must have at least as many looks as the highest one used here, 11, or the load fails
// and no dialog is built.
const Requirement kNeeds[] = {
    {"", ElementKind::Clip, MessageCommonPerDialogAction::CHANGE_CAMERA_LOOK},
    {"ok_bt", ElementKind::Clip, 2},
    {"cancel_bt", ElementKind::Clip, 2},
    {"name_txt", ElementKind::Text},
};

}  // namespace

std::span<const Requirement> MessageCommonPerDialogAction::needs() { return kNeeds; }

MessageCommonPerDialogAction* MessageCommonPerDialogAction::getInstance(const PerformerPanelHost& host,
                                                                        PerformerControls& controls) {
  return open(host, "confirmation dialog", controls);
}

MessageCommonPerDialogAction::MessageCommonPerDialogAction(const PerformerPanelHost& host, PerformerControls& controls,
                                                           rt::display::Element::Ptr panel)
    : loop_(host.loop), view_(host.view), controls_(controls), panel_(std::move(panel)) {
  panel_->setVisible(false);
}

void MessageCommonPerDialogAction::viewLogout() {
  // The logout ends her screen, and that end closes this panel.
  show(
      LOGOUT_LOOK, [this] { controls_.clickLogout(); }, [this] { close(); });
}

// Both actions hold their own copy of memberCode, so the answer goes to the member whose request
// was shown last. name_txt is among the needs, so a loaded panel has it.
void MessageCommonPerDialogAction::viewShot(std::int64_t memberCode, const std::string& memberName) {
  panel_->find<rt::display::TextField>("name_txt")->setText(memberName);
  show(
      SHOT_LOOK,
      [this, memberCode] {
        controls_.accept2shot(memberCode);
        close();
      },
      [this, memberCode] {
        controls_.reject2shot(memberCode);
        close();
      });
}

void MessageCommonPerDialogAction::viewShotDestory() {
  show(
      SHOT_DESTORY_LOOK,
      [this] {
        controls_.destory2shot();
        close();
      },
      [this] {
        controls_.reject2shotCancel();
        close();
      });
}

void MessageCommonPerDialogAction::viewChangeCamera() {
  show(
      CHANGE_CAMERA_LOOK,
      [this] {
        controls_.changeCamera();
        close();
      },
      [this] { close(); });
}

// Look and actions change together; otherwise a button could answer the question shown before. The
// panel comes to the top on every call, since another panel may have been placed over it
// meanwhile.
void MessageCommonPerDialogAction::show(int look, std::function<void()> ok, std::function<void()> cancel) {
  panel_->gotoAndStop(look);
  wireButton(*panel_->find("ok_bt"), std::move(ok), MovieController::ActsOn::AnyRelease);
  wireButton(*panel_->find("cancel_bt"), std::move(cancel), MovieController::ActsOn::AnyRelease);
  panel_->setVisible(true);
  bringToTop(view_, panel_);
}

// Once retire has run, isView is false, yet the object lives until the loop's next turn, so the
// button action that called this can finish. A second close in that time changes nothing: takeOff
// finds no parent, and retire finds that the slot no longer holds this dialog.
void MessageCommonPerDialogAction::close() {
  panel_->setVisible(false);
  takeOff(*panel_);
  retire(loop_);
}

}  // namespace app::performer
