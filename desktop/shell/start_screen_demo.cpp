/*
 * Looks up the start screen's elements once, then switches states by stopping its clips at fixed
 * frames. The constructor subscribes to stage resizes, fits the canvas, wires the buttons and ends
 * in Loading. Lookups are dereferenced unchecked, so what kNeeds lists has to be present before
 * construction.
 */
#include "desktop/shell/start_screen_demo.h"

#include "app/movie_controller.h"

namespace desk {
namespace {

using rt::display::ElementKind;
using rt::display::Requirement;

// The numbers for menu_mc and title_mc match the highest frames show() stops them at, 3 and 2.
const Requirement kNeeds[] = {
    {"menu_mc", ElementKind::Clip, 3},
    {"menu_mc.update_bt", ElementKind::Clip, 2},
    {"menu_mc.retry_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc", ElementKind::Clip, 2},
    {"menu_mc.title_mc.exit_bt", ElementKind::Clip, 2},
    {"menu_mc.title_mc.point_link", ElementKind::Clip},
    {"menu_mc.title_mc.message_txt", ElementKind::Text},
};

constexpr double kCanvasWidth = 1080, kCanvasHeight = 1920;
constexpr std::string_view kLogoutText = "ログアウトしました。";

}  // namespace

std::span<const Requirement> StartScreenDemo::needs() { return kNeeds; }

// An unknown name returns false and leaves `out` unchanged.
bool StartScreenDemo::parseState(std::string_view name, State& out) {
  if (name == "loading") out = State::Loading;
  else if (name == "update") out = State::Update;
  else if (name == "retry") out = State::Retry;
  else if (name == "title") out = State::Title;
  else return false;
  return true;
}

StartScreenDemo::StartScreenDemo(rt::display::Stage& stage, rt::display::Element& main,
                                 std::function<void(std::string)> report)
    : stage_(stage),
      main_(main),
      menu_(*main.find("menu_mc")),
      title_(*main.find("menu_mc.title_mc")),
      message_(*main.find<rt::display::TextField>("menu_mc.title_mc.message_txt")),
      report_(std::move(report)) {
  stage_.root().listen(rt::display::EventType::Resize, "StartScreenDemo.fit", [this](auto&) { fit(); });
  fit();
  // The empty function means a release is reported and nothing else happens.
  wire("menu_mc.update_bt", {});
  wire("menu_mc.retry_bt", [this] { show(State::Loading); });
  wire("menu_mc.title_mc.exit_bt", [this] { show(State::Loading); });
  main_.gotoAndStop(1);
  show(State::Loading);
}

// Fits by width first, then by height if that is too tall. A 1200 by 1600 stage would need height
// 2133, so height becomes 1600, width 900 and x 150; a 720 by 1600 stage keeps its width and gets
// height 1280.
void StartScreenDemo::fit() {
  const double w = stage_.width(), h = stage_.height();
  double fitH = static_cast<int>(kCanvasHeight * w / kCanvasWidth), fitW = w;
  if (fitH > h) {
    fitH = h;
    fitW = static_cast<int>(kCanvasWidth * fitH / kCanvasHeight);
  }
  main_.setScaleX(fitW / kCanvasWidth);
  main_.setScaleY(fitH / kCanvasHeight);
  main_.setPosition(static_cast<int>(w / 2 - fitW / 2), 0);
}

void StartScreenDemo::wire(const char* path, std::function<void()> afterRelease) {
  auto& button = *main_.find(path);
  app::MovieController::addPressLook(button);
  app::MovieController::onRelease(button, [this, name = button.name(), afterRelease = std::move(afterRelease)] {
    report_(name + " released");
    if (afterRelease) afterRelease();
  });
}

void StartScreenDemo::show(State state, std::string_view html) {
  main_.gotoAndStop(1);
  title_.gotoAndStop(1);
  // Hides the title for every state; only Title turns it back on below.
  title_.setAlpha(0);
  switch (state) {
    case State::Loading:
      menu_.gotoAndStop(1);
      break;
    case State::Update:
      menu_.gotoAndStop(2);
      break;
    case State::Retry:
      menu_.gotoAndStop(3);
      break;
    case State::Title:
      menu_.gotoAndStop(1);
      title_.gotoAndStop(2);
      title_.setAlpha(1);
      // Looked up after title_ has moved to frame 2, the frame on which it is to be hidden.
      title_.find("point_link")->setVisible(false);
      message_.setHtmlText(html.empty() ? kLogoutText : html);
      break;
  }
}

}  // namespace desk
