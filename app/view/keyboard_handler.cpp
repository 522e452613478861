/*
 * Listens for key presses on the stage's root for as long as the object lives and passes the back
 * key on to optional hooks.
 */
#include "app/view/keyboard_handler.h"

namespace app {
namespace {

constexpr const char* kListener = "KeyboardHandler";

}  // namespace

KeyboardHandler::KeyboardHandler(rt::display::Stage& stage, BackKeyHooks hooks) : stage_(stage), hooks_(std::move(hooks)) {
  stage_.root().listen(rt::display::EventType::KeyDown, kListener, [this](rt::display::Event& e) { onKey(e); });
}

KeyboardHandler::~KeyboardHandler() { stage_.root().unlisten(rt::display::EventType::KeyDown, kListener); }

void KeyboardHandler::onKey(rt::display::Event& event) {
  if (event.key == rt::display::Key::Menu) {
    event.preventDefault();
    return;
  }
  if (event.key != rt::display::Key::Back) return;
  event.preventDefault();
  if (hooks_.webBack && hooks_.webBack()) return;
  // Without a currentScreen hook the value 1 matches neither test below, so the press ends here,
  // already consumed.
  const int screen = hooks_.currentScreen ? hooks_.currentScreen() : 1;
  if (screen == 3 && hooks_.performerBack) hooks_.performerBack();
  if (screen == 2 && hooks_.memberBack) hooks_.memberBack();
}

}  // namespace app
