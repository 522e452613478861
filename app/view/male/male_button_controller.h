#pragma once
// The member control panel's buttons: the start screen's update_bt (the update page:
// opens the store page in the system browser, the page stays), retry_bt (the failed-check
// page: back to the first page of menu_mc, then the update check again) and exit_bt (the
// logout-result page: back to the web pages), and the member's chat screen view_mc: the
// menu bar, the footer with its input panel and report_bt.
//
// Chat screen rules kept here:
// - a peeping member's footer (frame 2) holds request_bt and templatePeep_bt, status_mc
//   shows 7 and shot_bt is hidden; a normal member's footer (frame 1) holds speak_bt,
//   whisper_bt and template_bt, status_mc shows 1;
// - each frame of the input panel speak_mc hides its own send button, so sending is done
//   with Enter (the buttons stay wired);
// - the on-screen keyboard up: footer buttons hidden, footer at y 90, typing reported
//   once per input episode; down: panel hidden, buttons back (whisper_bt only without an
//   established two-shot), footer at y 1734, not-typing reported every time;
// - report_bt acts on press (unless it shows frame 2) without the press look; speakExe_bt
//   acts on any release; every other button wears the press look and acts on a release
//   while pressed, back on frame 1 first.

#include <functional>
#include <span>
#include <string>

#include "app/view/male/member_chat_actions.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"
#include "runtime/display/text_field.h"

namespace app {

struct StartScreenActions {
  std::function<void()> checkUpdate;
  std::function<void()> openMarket;  // getMarketURL() in the system browser
  std::function<void()> viewWeb;
};

class MaleButtonController {
 public:
  // Design units of footer_mc's y.
  static constexpr double FOOTER_Y_KEYBOARD = 90;
  static constexpr double FOOTER_Y = 1734;

  // The elements of main_mc this panel works on.
  static std::span<const rt::display::Requirement> needs();

  // `main` is main_mc on the stage, loaded with needs().
  MaleButtonController(rt::display::Element& main, StartScreenActions actions);

  // The update check failed before any page loaded: menu_mc to its third page, retry_bt wired.
  void setRetryFrame();
  // A newer build exists (the caller has put menu_mc on its second page): update_bt wired.
  void setUpdateFrame();
  // The logout-result page: title_mc shown on its second frame, exit_bt wired, point_link
  // hidden. The status is not used here; the caller sets the message.
  void setLogoutFrame(int status);

  // The chat screen is up (the room accepted the member): wires it for this chat.
  void addFrame2(MemberChatActions actions);
  void initCommonChatFrame();
  // The normal member's footer; also when a peeping member joins the party.
  void initChatPartsFrame();
  // The two-shot look: status_mc 2 and whisper_bt, shot_bt hidden; or back to the party.
  void setTwoShotLook(bool established);

  bool inputing() const { return inputing_; }

 private:
  void showInputPanel(int frame);
  void onKeyboardOpen();
  void onKeyboardClose();
  void onEnter();
  void send(const std::function<bool(const std::string&)>& operation);
  void sendRequest();
  bool peeping() const { return chat_.peeping && chat_.peeping(); }
  void open(std::string_view panel);

  rt::display::Element& menu_;
  rt::display::Element& title_;
  StartScreenActions actions_;

  rt::display::Element& view_;
  rt::display::Element& footer_;
  rt::display::Element& speakPanel_;
  rt::display::TextField& speakText_;
  MemberChatActions chat_;
  bool inputing_ = false;
};

}  // namespace app
