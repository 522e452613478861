#pragma once
// The performer's confirmation dialog over her view (design/performer_message_dialog.json,
// root message_mc): one panel that shows one kind at a time, each kind a look of the panel
// and its own actions on ok_bt and cancel_bt (both with the press look, acting on any
// release), replacing those of the kind shown before:
//
//   kind                  look  OK                               Cancel
//   logout                3     clickLogout (her screen's end    close
//                               closes the panel)
//   two-shot request      7     accept2shot(member), close       reject2shot(member), close
//                               (name_txt shows his name)
//   two-shot end request  9     destory2shot, close              reject2shotCancel, close
//   camera switch         11    changeCamera, close              close
//
// getInstance builds it hidden; a view call shows it on top. One at most (SingleInstance).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "app/performer/performer_controls.h"
#include "app/view/performer/performer_panel_host.h"
#include "app/view/performer/single_instance.h"

namespace app::performer {

class MessageCommonPerDialogAction : public SingleInstance<MessageCommonPerDialogAction> {
 public:
  static constexpr std::string_view DESIGN_FILE = "performer_message_dialog.json";
  static constexpr std::string_view ROOT = "message_mc";
  static constexpr int LOGOUT_LOOK = 3;
  static constexpr int SHOT_LOOK = 7;
  static constexpr int SHOT_DESTORY_LOOK = 9;
  static constexpr int CHANGE_CAMERA_LOOK = 11;
  static std::span<const rt::display::Requirement> needs();

  // Builds the dialog (hidden) when none is open and returns the open one; null only when
  // the design file is broken (an error line names what it lacks).
  static MessageCommonPerDialogAction* getInstance(const PerformerPanelHost& host, PerformerControls& controls);

  void viewLogout();
  // A second request while one shows replaces the member and his name.
  void viewShot(std::int64_t memberCode, const std::string& memberName);
  void viewShotDestory();
  void viewChangeCamera();

  rt::display::Element& panel() { return *panel_; }

 private:
  friend class SingleInstance<MessageCommonPerDialogAction>;
  MessageCommonPerDialogAction(const PerformerPanelHost& host, PerformerControls& controls,
                               rt::display::Element::Ptr panel);
  void show(int look, std::function<void()> ok, std::function<void()> cancel);
  void close();

  rt::EventLoop& loop_;
  rt::display::Element& view_;
  PerformerControls& controls_;
  rt::display::Element::Ptr panel_;
};

}  // namespace app::performer
