#pragma once
// The performer screen's controls (pview_mc on main_mc's third frame) wired to her stay
// and her dialogs: the start panel and its waiting box, the logout button in its logout
// and break states, the sound, quality, camera and filter buttons, the chat input box
// (sent on Enter or when the keyboard closes), the font size and width of the comment
// list, the guide, and the partner's video (dragged, a tap within 15 units moves the
// privacy filter on; rot_bt turns it). Every button wears the press look and acts on its
// release as the press convention says.

#include <functional>
#include <span>

#include "app/performer/performer_view.h"
#include "app/view/female/performer_dialog_hooks.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"
#include "runtime/display/text_field.h"

namespace app {

// What the controls change on the screen itself.
struct FemaleScreenActions {
  std::function<void()> nextFontSize;
  std::function<void()> toggleWidth;
};

class FemaleButtonControllerAp {
 public:
  static constexpr double TAP_DISTANCE = 15;
  static std::span<const rt::display::Requirement> needs();

  // `view` is pview_mc.
  FemaleButtonControllerAp(rt::display::Element& view, performer::PerformerIntents& stay, PerformerDialogHooks& dialogs,
                           FemaleScreenActions actions);
  ~FemaleButtonControllerAp();

  // Wires every control for a stay.
  void addFrame2();
  void setMemberFrame();
  void removeMemberFrame();
  // The logout button's break (looks 3/4) or logout (looks 1/2) state.
  void setLogoutState(bool breakState);
  bool waitTicked() const;
  void setGuideShown(bool shown);
  void hideInputBox();
  // The logout confirmation (the back key too).
  void viewLogout();

 private:
  void showInputBox();
  void onEnter();
  void onKeyboardClose();
  void speak();
  void rotatePartner();

  rt::display::Element& view_;
  performer::PerformerIntents& stay_;
  PerformerDialogHooks& dialogs_;
  FemaleScreenActions actions_;
  rt::display::TextField& speakText_;
  rt::display::Element& partner_;
  rt::display::Point pressAt_{};
  rt::display::Point windowAt_{};
  bool dragging_ = false;
};

}  // namespace app
