/*
 * Checks which element findPointerTarget picks for a point, by building small trees of boxes and
 * comparing the element it returns. The Screen fixture builds a fresh tree for each test, and its
 * at() starts the search at the root. The HitRules cases share one fixed point, (150, 150): a
 * function changes the tree, and the case names the target then expected. The tests after them use
 * other points for masks, outlines and transforms.
 */
#include "runtime/display/hit_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "runtime/display/element.h"
#include "runtime/display/text_field.h"

namespace {

using rt::display::Element;
using rt::display::Frame;

// The art starts at the element's own (0, 0) and the position alone places it in its parent, so
// the children of a box count from its top left corner.
Element::Ptr box(const std::string& name, double x, double y, double w, double h) {
  auto e = Element::create(name);
  e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, w, h}, 0, {rt::display::Color::rgb(0x808080), {}, 0}}}}});
  e->setPosition(x, y);
  return e;
}

// A button over a background, both inside a screen; the button has a label child.
struct Screen : ::testing::Test {
  Element::Ptr root = Element::create("main_mc");
  Element::Ptr back = box("back_mc", 0, 0, 1080, 1920);
  Element::Ptr button = box("retry_bt", 100, 100, 200, 100);
  Element::Ptr label = box("label", 20, 20, 160, 60);
  void SetUp() override {
    root->addChild(back);
    root->addChild(button);
    button->addChild(label);
  }
  Element* at(double x, double y) { return rt::display::findPointerTarget(*root, {x, y}); }
};

// In root coordinates the button spans 100..300 by 100..200 and the label 120..280 by 120..180. So
// (110, 110) meets the button beside its label, and (2000, 50) lies beyond the 1080 wide
// background. The root has no art of its own to be hit there.
TEST_F(Screen, TopmostElementUnderThePointerIsTheTarget) {
  EXPECT_EQ(at(110, 110), button.get());
  EXPECT_EQ(at(150, 150), label.get());
  EXPECT_EQ(at(50, 50), back.get());
  EXPECT_EQ(at(2000, 50), nullptr);
}

struct Rule {
  const char* name;
  std::function<void(Screen&)> apply;
  const char* expected;  // name of the target at (150, 150), the label's spot
  friend std::ostream& operator<<(std::ostream& os, const Rule& r) { return os << r.name; }
};

class HitRules : public Screen, public ::testing::WithParamInterface<Rule> {};

TEST_P(HitRules, DecideTheTarget) {
  GetParam().apply(*this);
  Element* t = at(150, 150);
  // A null target becomes "none", so a miss fails with a readable message instead of a null
  // dereference.
  EXPECT_EQ(t ? t->name() : std::string("none"), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, HitRules,
    ::testing::Values(
        Rule{"plain", [](Screen&) {}, "label"},
        Rule{"invisibleButtonLetsThrough", [](Screen& s) { s.button->setVisible(false); }, "back_mc"},
        Rule{"transparentButtonLetsThrough", [](Screen& s) { s.button->setAlpha(0); }, "back_mc"},
        Rule{"faintButtonStillCatches", [](Screen& s) { s.button->setAlpha(0.01); }, "label"},
        Rule{"labelNotMouseEnabledGoesToButton", [](Screen& s) { s.label->setMouseEnabled(false); }, "retry_bt"},
        Rule{"mouseChildrenOffTakesChildHits", [](Screen& s) { s.button->setMouseChildren(false); }, "retry_bt"},
        Rule{"neitherEnabledPassesToBelow",
             [](Screen& s) {
               s.button->setMouseEnabled(false);
               s.label->setMouseEnabled(false);
             },
             "back_mc"},
        Rule{"buttonOffAndChildrenOff",
             [](Screen& s) {
               s.button->setMouseEnabled(false);
               s.button->setMouseChildren(false);
             },
             "back_mc"},
        Rule{"notInCurrentFrame",
             [](Screen& s) {
               // The root needs a second frame before the button can be put back for frame 2
               // alone. The root still shows frame 1, so the button takes no hit.
               s.root->setFrames({Frame{}, Frame{}});
               s.root->removeChild(*s.button);
               s.root->addChild(s.button, {2});
             },
             "back_mc"},
        Rule{"maskElsewhereHidesButton",
             [](Screen& s) {
               auto m = box("mask", 500, 500, 100, 100);
               s.root->addChild(m);
               s.button->setMask(m.get());
             },
             "back_mc"},
        Rule{"maskOverPointKeepsButton",
             [](Screen& s) {
               auto m = box("mask", 140, 140, 20, 20);
               m->setVisible(false);  // a mask works whether or not it is visible
               s.back->addChild(m);
               s.button->setMask(m.get());
             },
             "label"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screen, MaskedElementIsHitOnlyInsideTheMask) {
  auto zoom = box("zoom_mc", 100, 100, 100, 50);
  root->addChild(zoom);
  button->setMask(zoom.get());
  // The mask is itself a tap area (on top here); below it the button is cut to the mask.
  zoom->setMouseEnabled(false);
  // The mask leaves 100..200 by 100..150 of the button, so (110, 180) is inside the button's box
  // but below the cut.
  EXPECT_EQ(at(110, 110), button.get());
  EXPECT_EQ(at(110, 180), back.get());
}

TEST_F(Screen, ShapesAreHitByTheirOutlineNotTheirBox) {
  auto dot = Element::create("dot");
  dot->setFrames({Frame{"", {rt::display::EllipseArt{{0, 0, 100, 100}, {rt::display::Color{}, {}, 0}}}}});
  dot->setPosition(600, 600);
  root->addChild(dot);
  EXPECT_EQ(at(650, 650), dot.get());
  EXPECT_EQ(at(605, 605), back.get());  // the corner of the box lies outside the circle
}

TEST_F(Screen, TransformsOfAncestorsApply) {
  root->setScaleX(0.5);
  root->setScaleY(0.5);
  root->setX(40);
  // Undoing the root's transform gives (95 - 40) / 0.5 = 110 and 55 / 0.5 = 110, a point of the
  // button left of its label.
  EXPECT_EQ(at(40 + 55, 55), button.get());
  button->setRotation(90);  // now spans x -100..0 around its origin (100, 100)
  // (85, 55) becomes (90, 110) in the root, which is (-10, 10) from the button's origin and so
  // inside the turned box.
  EXPECT_EQ(at(40 + 45, 55), button.get());
  EXPECT_EQ(at(40 + 55, 55), back.get());
}

}  // namespace
