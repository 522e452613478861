#include "app/view/male/male_button_controller.h"

#include "app/movie_controller.h"

namespace app {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

const Requirement kNeeds[] = {
    {"menu_mc", ElementKind::Clip, 3},
    {"menu_mc.update_bt", ElementKind::Clip, 2},
    {"menu_mc.retry_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc", ElementKind::Clip, 2},
    {"menu_mc.title_mc.exit_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc.point_link", ElementKind::Clip},
    {"menu_mc.title_mc.message_txt", ElementKind::Text},
};

void wire(rt::display::Element& button, std::function<void()> action) {
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action));
}

}  // namespace

std::span<const Requirement> MaleButtonController::needs() { return kNeeds; }

MaleButtonController::MaleButtonController(rt::display::Element& main, StartScreenActions actions)
    : menu_(*main.find("menu_mc")), title_(*main.find("menu_mc.title_mc")), actions_(std::move(actions)) {}

void MaleButtonController::setRetryFrame() {
  menu_.gotoAndStop(3);
  wire(*menu_.find("retry_bt"), [this] {
    menu_.gotoAndStop(1);
    if (actions_.checkUpdate) actions_.checkUpdate();
  });
}

void MaleButtonController::setUpdateFrame() {
  wire(*menu_.find("update_bt"), [this] {
    if (actions_.openMarket) actions_.openMarket();
  });
}

void MaleButtonController::setLogoutFrame(int /*status*/) {
  title_.setAlpha(1);
  title_.gotoAndStop(2);
  auto& exit = *title_.find("exit_bt");
  exit.setAlpha(1);
  exit.setButtonMode(true);
  wire(exit, [this] {
    if (actions_.viewWeb) actions_.viewWeb();
  });
  title_.find("point_link")->setVisible(false);
}

}  // namespace app
