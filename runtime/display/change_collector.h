#pragma once
// Walks the parts of the tree that changed since the last walk, adds the area they
// covered before and cover now to a dirty region, and records what each element covers.

#include "runtime/display/dirty_region.h"
#include "runtime/display/element.h"

namespace rt::display {

class ChangeCollector {
 public:
  explicit ChangeCollector(DirtyRegion& region) : region_(region) {}

  // `everything`: the whole stage is redrawn anyway; only the recorded areas are renewed.
  void run(Element& root, bool everything);

 private:
  Rect visit(Element& e, const Transform& parent, bool ancestorDirty);
  void forget(Element& e);

  DirtyRegion& region_;
};

}  // namespace rt::display
