#pragma once
// What every panel of the performer's screen is built from and placed on: the performer
// view (her screen's 1920 x 1080 landscape canvas), the design folder each panel's own
// file comes from, and the loop its timers run on. The stay hands one to each panel.

#include <functional>
#include <memory>
#include <span>
#include <string_view>

#include "app/movie_controller.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/result.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "runtime/display/element.h"

namespace app::performer {

struct PerformerPanelHost {
  rt::display::Element& view;
  const rt::display::DesignSource& designs;
  rt::EventLoop& loop;
};

// Loads a panel's own design file, checks the root's name and `needs` (paths below the
// root, "" for the root itself), and puts the root on top of the view at the place the
// file gives. A file that lacks something is an error naming it; nothing is placed then.
rt::Result<rt::display::Element::Ptr> placePanel(const PerformerPanelHost& host, std::string_view file,
                                                 std::string_view rootName,
                                                 std::span<const rt::display::Requirement> needs);

// The same load without placing: for a panel that shows only once its content is known.
rt::Result<rt::display::Element::Ptr> loadPanel(const PerformerPanelHost& host, std::string_view file,
                                                std::string_view rootName,
                                                std::span<const rt::display::Requirement> needs);

// Puts `panel` on top of everything on the view (adding it when it is not there yet).
void bringToTop(rt::display::Element& view, rt::display::Element::Ptr panel);

// Takes the panel off whatever it sits on.
void takeOff(rt::display::Element& panel);

// A button with the press look and its release action.
void wireButton(rt::display::Element& button, std::function<void()> action,
                MovieController::ActsOn when = MovieController::ActsOn::PressedLook);

}  // namespace app::performer
