#pragma once
// The screen the display tree is shown on: its size in pixels, its orientation policy,
// the pointer, key and text input of the platform, keyboard focus with the on-screen
// keyboard, and the collection of changed areas for the renderer. The platform calls the
// input methods; each queues one task, so every listener runs on the event loop.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/display/color.h"
#include "runtime/display/dirty_region.h"
#include "runtime/display/element.h"

namespace rt::display {

class TextField;

enum class Orientation : std::uint8_t { Portrait, Landscape };
enum class AspectRatio : std::uint8_t { Any, Portrait, Landscape };

// Measures a text field's shown text (displayText(), unscrolled); the platform's text
// layout provides it. Without one, a tap puts the caret at the end, links cannot be
// tapped, a long line does not scroll and the input method has no caret to sit at.
class TextHitTester {
 public:
  virtual ~TextHitTester() = default;
  // The index (in characters) of the character at `local` (field coordinates), or the
  // text's length when the point lies after the end.
  virtual std::size_t characterAt(const TextField& field, Point local) const = 0;
  // The caret's box before the character at `index` of the shown text, field coordinates.
  virtual Rect caretBox(const TextField& field, std::size_t index) const = 0;
};

class Stage {
 public:
  static constexpr int kFrameRate = 24;           // frames per second of playing timelines
  static constexpr TimeMs kCaretBlinkMs = 500;

  Stage(EventLoop& loop, int width, int height);
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  EventLoop& loop() { return loop_; }
  // The stage's own container; screens are added to it. Resize, and key events without
  // a focused field, arrive on it.
  Element& root() { return *root_; }

  int width() const { return width_; }
  int height() const { return height_; }
  Orientation orientation() const { return width_ > height_ ? Orientation::Landscape : Orientation::Portrait; }

  // ---- Orientation policy, applied by the platform
  bool autoOrients() const { return autoOrients_; }
  void setAutoOrients(bool on);
  AspectRatio aspectRatio() const { return aspectRatio_; }
  void setAspectRatio(AspectRatio ratio);
  // The orientation the screen takes when the device is held in `device`: a fixed aspect
  // ratio wins; otherwise the screen follows the device only while auto-rotation is on.
  Orientation orientationFor(Orientation device) const;
  // Called when the app changes the policy, so the platform can re-apply it.
  std::function<void()> onPolicyChanged;

  // ---- Platform input (pixels on the stage)
  void pointerDown(Point p);
  void pointerMove(Point p);
  void pointerUp(Point p);
  void pointerLeave();  // the pointer left the screen
  void keyDown(Key key, bool shift = false);
  void textInput(std::string text);  // typed or composed characters, UTF-8
  // An input method's step: `commit` is inserted as typed, then `composition` (with its
  // cursor, in characters) shows at the caret until the next step.
  void inputMethod(std::string commit, std::string composition, std::size_t cursor);
  void resize(int width, int height);
  // The platform's own reaction to a back key nobody consumed (on a phone: leaving the app).
  std::function<void()> onUnhandledBack;

  // ---- Focus and the on-screen keyboard
  TextField* focus() const;
  // Moves the keyboard focus (null clears it); clearing it closes the on-screen keyboard.
  void setFocus(TextField* field);
  // Opens the on-screen keyboard for the focused input field.
  void requestSoftKeyboard();
  bool softKeyboardOpen() const { return keyboardOpen_; }
  void setTextHitTester(const TextHitTester* tester) { textHitTester_ = tester; }
  // Where the focused field's caret is, in stage pixels (the input method's candidate
  // window sits there); empty without a focused input field or a text layout.
  std::optional<Rect> inputCaretRect() const;

  // ---- Hit testing
  // The element that gets the pointer at a stage point, or the root when none does.
  Element* hitTest(Point p);
  // The deepest element under the pointer (for the platform's cursor), or null.
  Element* hovered() const;

  // ---- Drawing
  // The colour of the screen where no element draws.
  Color background() const { return background_; }
  void setBackground(Color color);
  bool hasChanges() const { return pendingChange_; }
  // The area to draw again since the last call; renews every element's drawn bounds.
  DirtyRegion collectChanges();
  // Called once after each collection, at the first change that follows.
  void setChangeListener(std::function<void()> listener) { changeListener_ = std::move(listener); }
  // The next collection covers the whole stage.
  void invalidateAll();

 private:
  friend class Element;
  friend class TextField;

  void noteChange();
  void resumeFrameClock(Element& e);
  void elementDetached(Element& e);
  void startFrameClock();
  void tickFrames();
  void tickFrames(Element& e);
  void caretBlink();
  void restartCaret();

  void deliverPointer(EventType type, Point p);
  void deliverKey(Key key, bool shift);
  void deliverText(const std::string& text);
  void deliverInputMethod(const std::string& commit, const std::string& composition, std::size_t cursor);
  void keepCaretInView(TextField& field);
  std::size_t characterAt(TextField& field, Point stagePoint) const;
  void updateHover(Element* target, Point p);
  void dispatch(Element& target, Event& event);
  void focusByTap(Element* target, Point p);
  void openKeyboard();
  void closeKeyboard();

  EventLoop& loop_;
  std::shared_ptr<Element> root_;
  int width_, height_;
  bool autoOrients_ = true;
  AspectRatio aspectRatio_ = AspectRatio::Any;

  std::weak_ptr<Element> focus_;
  bool keyboardOpen_ = false;
  const TextHitTester* textHitTester_ = nullptr;
  std::weak_ptr<Element> selecting_;  // the field a pointer drag selects in
  std::size_t selectionAnchor_ = 0;
  std::vector<std::weak_ptr<Element>> hovered_;  // deepest first

  Color background_ = Color::rgb(0xFFFFFF);
  bool pendingChange_ = true;
  bool everything_ = true;
  std::function<void()> changeListener_;

  Timer frameClock_;
  Timer caretClock_;
  std::shared_ptr<bool> alive_;  // queued input tasks check it: the stage may be gone
};

}  // namespace rt::display
