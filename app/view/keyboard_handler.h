#pragma once
// The device's back and menu keys for the whole app. The menu key's default action is
// suppressed and nothing else happens. The back key goes back a page when the web pages
// can; otherwise the chat screen decides (the performer's logout dialog on screen 3, the
// member's panels or logout confirmation on screen 2 in portrait). The back key is always
// consumed: the app never leaves by itself.

#include <functional>

#include "runtime/display/stage.h"

namespace app {

struct BackKeyHooks {
  std::function<bool()> webBack;        // true when the web pages went back a page
  std::function<int()> currentScreen;   // 1 pages, 2 member chat, 3 performer
  std::function<void()> performerBack;  // screen 3
  std::function<void()> memberBack;     // screen 2 (the member's screen checks its portrait layout)
};

class KeyboardHandler {
 public:
  KeyboardHandler(rt::display::Stage& stage, BackKeyHooks hooks);
  ~KeyboardHandler();
  KeyboardHandler(const KeyboardHandler&) = delete;
  KeyboardHandler& operator=(const KeyboardHandler&) = delete;

 private:
  void onKey(rt::display::Event& event);

  rt::display::Stage& stage_;
  BackKeyHooks hooks_;
};

}  // namespace app
