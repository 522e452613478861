/*
 * Searches the element tree depth first for the element under a stage point, multiplying
 * transforms on the way down. Each content test maps the point back into the element's own
 * coordinates, and a mask is tested as a shape tree of its own.
 */
#include "runtime/display/hit_test.h"

namespace rt::display {
namespace {

class HitTester {
 public:
  explicit HitTester(Point p) : p_(p) {}

  Element* target(Element& e, const Transform& t) {
    if (!catchable(e) || !maskAllows(e)) return nullptr;
    if (e.mouseChildren()) {
      // Last child first, so the later of two overlapping siblings wins; the element's own content
      // comes after its children.
      for (auto it = e.children().rbegin(); it != e.children().rend(); ++it)
        if (Element* r = target(**it, t * (*it)->localTransform())) return r;
      return e.mouseEnabled() && ownContentHit(e, t) ? &e : nullptr;
    }
    return e.mouseEnabled() && shapeHit(e, t, false) ? &e : nullptr;
  }

  // Whether the point lies on the shapes of `e`'s subtree. A mask's shapes count whether
  // or not the mask itself is visible.
  bool shapeHit(const Element& e, const Transform& t, bool asMask) {
    // asMask is handed down the recursion, so visibility and nested masks are ignored throughout a
    // mask's subtree.
    if (!asMask && (!catchable(e) || !maskAllows(e))) return false;
    if (ownContentHit(e, t)) return true;
    for (auto it = e.children().rbegin(); it != e.children().rend(); ++it)
      if (shapeHit(**it, t * (*it)->localTransform(), asMask)) return true;
    return false;
  }

 private:
  static bool catchable(const Element& e) { return e.present() && e.visible() && e.alpha() > 0; }

  bool maskAllows(const Element& e) {
    const Element* mask = e.mask();
    // The mask is placed by its own stage transform, not by that of the element it masks.
    return !mask || shapeHit(*mask, mask->stageTransform(), true);
  }

  bool ownContentHit(const Element& e, const Transform& t) const {
    Transform inv;
    // A transform with no inverse, such as a zero scale, counts as a miss.
    return t.inverted(inv) && e.contentContains(inv.map(p_));
  }

  Point p_;
};

}  // namespace

Element* findPointerTarget(Element& root, Point stagePoint) {
  return HitTester(stagePoint).target(root, root.stageTransform());
}

}  // namespace rt::display
