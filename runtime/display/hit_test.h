#pragma once
// Which element the pointer falls on. Only elements that are present, visible and not
// fully transparent catch it, each only where a mask lets it be seen; an element with
// mouseEnabled off lets the pointer through to what lies below, and one with
// mouseChildren off takes hits on its children as its own.

#include "runtime/display/element.h"

namespace rt::display {

// The target at a stage point below `root`, or null.
Element* findPointerTarget(Element& root, Point stagePoint);

}  // namespace rt::display
