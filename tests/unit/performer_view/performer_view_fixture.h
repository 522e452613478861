/*
 * Gives panel tests a stage, a view, the design files and fake controls, with a virtual loop that
 * moves only when a test moves it. SetUp puts the view on the stage, and the test then creates its
 * panel through host. Helpers find an element by path, turn its centre into stage coordinates and
 * send pointer events there, so a tap goes through the stage's own hit test.
 */
#pragma once
// A 1920 x 1080 stage of the virtual loop with a stand-in for the performer's view, the
// shipped design folder for the panels' own files, and taps by element as a finger would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/view/performer/performer_panel_host.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_source.h"
#include "runtime/display/stage.h"
#include "runtime/display/text_field.h"
#include "tests/support/fake_performer_controls.h"

struct PerformerViewFixture : ::testing::Test {
  // Declared first because the stage and the host are built on it; members are destroyed in
  // reverse order, so it also outlasts them.
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1920, 1080};
  rt::display::Element::Ptr view = rt::display::Element::create("performerView");
  rt::display::DesignDirectory designs{designFolder()};
  app::performer::PerformerPanelHost host{*view, designs, loop};
  testing_support::FakePerformerControls controls;

  static std::string designFolder() {
    // Runs while the members are built, before SetUp can complain. The fallback keeps a null
    // pointer out of the string.
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    return std::string(source ? source : ".") + "/design";
  }

  void SetUp() override {
    // A failure here skips the test body.
    ASSERT_NE(std::getenv("LUMO_SOURCE_DIR"), nullptr) << "LUMO_SOURCE_DIR names the source tree";
    stage.root().addChild(view);
  }

  // An empty path stands for the panel itself.
  rt::display::Element& el(rt::display::Element& panel, const std::string& path) {
    auto* e = path.empty() ? &panel : panel.find(path);
    if (!e) ADD_FAILURE() << "no " << path;
    return *e;
  }
  std::string textOf(rt::display::Element& panel, const std::string& path) {
    auto* field = panel.find<rt::display::TextField>(path);
    if (!field) ADD_FAILURE() << "no text field " << path;
    return field ? field->text() : "";
  }

  rt::display::Point centreOf(const rt::display::Element& e) {
    // The middle is found in the element's own coordinates and then converted, so the position and
    // scale of its parents are included.
    const auto b = e.localBounds();
    return e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  }
  // The loop runs after each pointer event, so that queued handlers have finished before the next
  // event or check.
  void down(rt::display::Point p) { stage.pointerDown(p), loop.runPending(); }
  void move(rt::display::Point p) { stage.pointerMove(p), loop.runPending(); }
  void up(rt::display::Point p) { stage.pointerUp(p), loop.runPending(); }
  void tapAt(rt::display::Point p) {
    down(p);
    up(p);
  }
  void tap(rt::display::Element& panel, const std::string& path) { tapAt(centreOf(el(panel, path))); }
  // A tap at a point of the element's own coordinates.
  void tapLocal(rt::display::Element& e, rt::display::Point local) { tapAt(e.localToGlobal(local)); }
};
