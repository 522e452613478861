#include "runtime/display/change_collector.h"

namespace rt::display {

void ChangeCollector::run(Element& root, bool everything) { visit(root, Transform{}, everything); }

Rect ChangeCollector::visit(Element& e, const Transform& parent, bool ancestorDirty) {
  const bool ownChange = e.dirty_ && !ancestorDirty;
  const bool redo = e.dirty_ || ancestorDirty;
  if (!redo && !e.descendantDirty_) return e.drawnBounds_;
  // The old area of a changed element holds all its descendants' old areas, and the new
  // area likewise, so below a changed element only the records are renewed.
  if (ownChange) region_.add(e.drawnBounds_);
  Rect bounds;
  if (e.drawable()) {
    const Transform t = parent * e.localTransform();
    bounds = t.mapRect(e.contentBounds());
    for (const auto& c : e.children_) {
      if (c->present())
        bounds = bounds.united(visit(*c, t, redo));
      else
        forget(*c);
    }
    if (auto mask = e.mask_.lock()) bounds = bounds.intersected(mask->stageTransform().mapRect(mask->localBounds()));
  } else {
    for (const auto& c : e.children_) forget(*c);
  }
  e.drawnBounds_ = bounds;
  e.dirty_ = false;
  e.descendantDirty_ = false;
  if (ownChange) region_.add(bounds);
  return bounds;
}

void ChangeCollector::forget(Element& e) {
  if (!e.dirty_ && !e.descendantDirty_ && e.drawnBounds_.isEmpty()) return;
  e.drawnBounds_ = {};
  e.dirty_ = false;
  e.descendantDirty_ = false;
  for (const auto& c : e.children_) forget(*c);
}

}  // namespace rt::display
