/*
 * Loads panels from their design files and moves them on and off the view. placePanel is loadPanel
 * followed by bringToTop, so a failed load leaves the view as it was. The other functions work on
 * an element already loaded.
 */
#include "app/view/performer/performer_panel_host.h"

#include <string>

namespace app::performer {

rt::Result<rt::display::Element::Ptr> loadPanel(const PerformerPanelHost& host, std::string_view file,
                                                std::string_view rootName,
                                                std::span<const rt::display::Requirement> needs) {
  rt::display::DesignLoader loader(host.designs);
  auto loaded = loader.load(file, needs);
  if (!loaded) return loaded.error();
  if ((*loaded)->name() != rootName)
    return rt::makeError(std::string(file) + ": the root is " + (*loaded)->name() + ", not " + std::string(rootName));
  return loaded;
}

rt::Result<rt::display::Element::Ptr> placePanel(const PerformerPanelHost& host, std::string_view file,
                                                 std::string_view rootName,
                                                 std::span<const rt::display::Requirement> needs) {
  auto panel = loadPanel(host, file, rootName, needs);
  if (panel) bringToTop(host.view, *panel);
  return panel;
}

// The last child is the topmost one. `panel` is held by value, so the element survives between
// removeChild and addChild even when its parent held it too.
void bringToTop(rt::display::Element& view, rt::display::Element::Ptr panel) {
  if (!view.children().empty() && view.children().back() == panel) return;
  if (panel->parent()) panel->parent()->removeChild(*panel);
  view.addChild(std::move(panel));
}

// Does nothing for a panel without a parent, so closing twice is harmless. The caller must hold
// its own Ptr, as removal drops the parent's.
void takeOff(rt::display::Element& panel) {
  if (panel.parent()) panel.parent()->removeChild(panel);
}

void wireButton(rt::display::Element& button, std::function<void()> action, MovieController::ActsOn when) {
  MovieController::addPressLook(button);
  MovieController::onRelease(button, std::move(action), when);
}

}  // namespace app::performer
