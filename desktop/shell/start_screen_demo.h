#pragma once
// DEMO AND TEST HOOK, until the app's start-up chain drives the start screen: the shell
// itself fits main_mc to the stage (top-aligned, centred, as the app lays the canvas out)
// and switches the start screen between its states when a script or the command line asks.
// Its buttons wear the press look; their releases are only reported, except that retry
// and exit return to the states the app would show next.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "runtime/display/design_loader.h"
#include "runtime/display/stage.h"
#include "runtime/display/text_field.h"

namespace desk {

class StartScreenDemo {
 public:
  // The elements of main.json this code works on.
  static std::span<const rt::display::Requirement> needs();

  enum class State { Loading, Update, Retry, Title };
  static bool parseState(std::string_view name, State& out);

  // `main` is main_mc, already on the stage; `report` receives one line per button release.
  StartScreenDemo(rt::display::Stage& stage, rt::display::Element& main, std::function<void(std::string)> report);

  // Title shows `html` in message_txt (the logout text when empty).
  void show(State state, std::string_view html = {});

 private:
  void fit();
  void wire(const char* path, std::function<void()> afterRelease);

  rt::display::Stage& stage_;
  rt::display::Element& main_;
  rt::display::Element& menu_;
  rt::display::Element& title_;
  rt::display::TextField& message_;
  std::function<void(std::string)> report_;
};

}  // namespace desk
