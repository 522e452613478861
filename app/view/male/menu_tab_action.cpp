#include "app/view/male/menu_tab_action.h"

#include <string>

#include "app/movie_controller.h"
#include "app/utils/external_logger.h"
#include "app/view/male/panel_on_top.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"view_mc.menuTab", ElementKind::Clip, MenuTabAction::LOGOUT_FRAME},
    {"view_mc.menuTab.batu_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.camera_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.mic_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.dia_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.logout_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.ok_bt", ElementKind::Clip, 2},
    {"view_mc.menuTab.cancel_bt", ElementKind::Clip, 2},
};

using ActsOn = MovieController::ActsOn;

void wire(Element& panel, const char* name, std::function<void()> action, ActsOn when = ActsOn::PressedLook) {
  auto& button = *panel.find(name);
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action), when);
}

}  // namespace

std::span<const Requirement> MenuTabAction::needs() { return kNeeds; }

// The buttons do the same on every page they are on, so they are wired once.
MenuTabAction::MenuTabAction(Element& view, MenuTabOutcomes outcomes)
    : view_(view), panel_(*view.find("menuTab")), outcomes_(std::move(outcomes)) {
  panel_.setVisible(false);
  wire(panel_, "batu_bt", [this] { remove(); });
  wire(panel_, "cancel_bt", [this] { remove(); });
  wire(panel_, "camera_bt", [] { ExternalLogger::log("menu panel: the camera page is not built yet"); });
  wire(panel_, "mic_bt", [] { ExternalLogger::log("menu panel: the microphone page is not built yet"); });
  wire(panel_, "logout_bt", [this] { showPage(LOGOUT_FRAME); }, ActsOn::AnyRelease);
  wire(panel_, "dia_bt", [this] {
    if (outcomes_.viewDiaWeb) outcomes_.viewDiaWeb();
  }, ActsOn::AnyRelease);
  // Leaving ends the chat, whose end closes this panel; the member is not asked twice.
  wire(panel_, "ok_bt", [this] {
    if (open_ && outcomes_.stopView) outcomes_.stopView();
  }, ActsOn::AnyRelease);
}

void MenuTabAction::addTab(std::string_view kind) {
  if (kind == TAB_LOGOUT) return showPage(LOGOUT_FRAME);
  if (kind != TAB_MENU) ExternalLogger::log("menu panel: the " + std::string(kind) + " page is not built yet");
  showPage(MENU_FRAME);
}

void MenuTabAction::showPage(int frame) {
  open_ = true;
  panel_.gotoAndStop(frame);
  panel_.setVisible(true);
  // On top of everything on the chat screen, the other pop-ups included.
  putOnTop(view_, panel_);
}

void MenuTabAction::remove() {
  open_ = false;
  panel_.setVisible(false);
}

}  // namespace app
