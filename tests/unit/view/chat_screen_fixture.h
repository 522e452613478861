/*
 * Loads the design from the source tree, puts it on a stage and turns element paths into pointer
 * input. SetUp needs LUMO_SOURCE_DIR in the environment. Time is virtual, so a test moves on only
 * when the loop is run, which the input helpers do after each event.
 */
#pragma once
// The shipped main_mc on a stage of the virtual loop, showing the member's chat screen,
// driven by taps on elements as a finger would.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/view/male/male_button_controller.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "runtime/display/stage.h"
#include "runtime/display/text_field.h"

struct ChatScreenFixture : ::testing::Test {
  // Declared before the stage, which is constructed with it; members are destroyed in reverse
  // order, so the loop also outlives the stage.
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  rt::display::Element::Ptr main;

  void SetUp() override {
    const char* source = std::getenv("LUMO_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "LUMO_SOURCE_DIR names the source tree";
    rt::display::DesignDirectory folder(std::string(source) + "/design");
    rt::display::DesignLoader loader(folder);
    auto loaded = loader.load("main.json", app::MaleButtonController::needs());
    ASSERT_TRUE(loaded) << loaded.error().describe();
    main = *loaded;
    stage.root().addChild(main);
    main->gotoAndStop(2);
  }

  rt::display::Element& el(const std::string& path) {
    auto* e = main->find("view_mc." + path);
    if (!e) ADD_FAILURE() << "no " << path;
    return *e;
  }
  rt::display::TextField& speakText() { return *main->find<rt::display::TextField>("view_mc.footer_mc.speak_mc.speak_txt"); }

  rt::display::Point centreOf(const rt::display::Element& e) {
    const auto b = e.localBounds();
    // The local bounds need not start at zero, so their origin is added before the point is
    // converted to global coordinates.
    return e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  }
  void down(rt::display::Point p) { stage.pointerDown(p), loop.runPending(); }
  void move(rt::display::Point p) { stage.pointerMove(p), loop.runPending(); }
  void up(rt::display::Point p) { stage.pointerUp(p), loop.runPending(); }
  void tap(const std::string& path) {
    // The point is worked out once, before the press, so the release lands on the same spot even
    // if the press moves the element.
    const auto p = centreOf(el(path));
    down(p);
    up(p);
  }
  void key(rt::display::Key k) { stage.keyDown(k), loop.runPending(); }
};
