#pragma once
// Events of the display tree. Pointer, key, focus, keyboard and link events start at a
// target element and bubble up through its ancestors to the stage root; enter and
// leave go to each element the pointer entered or left; resize goes to the stage root.

#include <cstdint>
#include <functional>
#include <string>

#include "runtime/display/geometry.h"

namespace rt::display {

class Element;

enum class EventType : std::uint8_t {
  PointerDown,
  PointerUp,
  PointerMove,
  PointerEnter,  // the pointer came over the element or one of its descendants
  PointerLeave,  // the pointer is over neither the element nor any descendant any more
  KeyDown,
  Change,  // typing changed an input field's text
  FocusIn,
  FocusOut,
  SoftKeyboardOpen,
  SoftKeyboardClose,
  Link,    // a link of an HTML text field was tapped; `text` holds its address
  Resize,  // the stage changed size
};

enum class Key : std::uint8_t {
  Other,
  Back,  // the device's back key (Escape on a desktop)
  Menu,  // the device's menu key
  Enter,
  Backspace,
  Delete,
  Left,
  Right,
  Home,
  End,
  SelectAll,
};

struct Event {
  explicit Event(EventType t) : type(t) {}

  EventType type;
  Element* target = nullptr;
  Element* currentTarget = nullptr;  // the element whose listener runs
  Point stagePoint;                  // pointer events: the pointer on the stage, in pixels
  Key key = Key::Other;
  bool shift = false;
  std::string text;  // Link: the address; KeyDown: the typed characters, if any

  bool bubbles() const { return type != EventType::PointerEnter && type != EventType::PointerLeave && type != EventType::Resize; }
  void stopPropagation() { propagationStopped_ = true; }
  bool propagationStopped() const { return propagationStopped_; }
  // Suppresses the platform's own reaction (the back key leaving the app, an edit key editing).
  void preventDefault() { defaultPrevented_ = true; }
  bool defaultPrevented() const { return defaultPrevented_; }
  // The pointer in the coordinates of the element whose listener runs (design units).
  Point localPoint() const;

 private:
  bool propagationStopped_ = false;
  bool defaultPrevented_ = false;
};

using EventHandler = std::function<void(Event&)>;

}  // namespace rt::display
