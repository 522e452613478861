/*
 * Platform input is posted to the event loop and handled there by the deliver methods, which find
 * a target, update hover, focus or text, and send events through dispatch. Listeners run in the
 * middle of these steps and may move the focus or take elements off the stage, so elements are
 * held by shared pointers during dispatch and state is read again afterwards. Focus, hover and
 * drag selection are kept as weak pointers and count only while the element is still on this
 * stage. Two timers drive playing timelines and the caret's blinking, and changes gather until
 * collectChanges hands them to the renderer.
 */
#include "runtime/display/stage.h"

#include <algorithm>

#include "runtime/display/change_collector.h"
#include "runtime/display/hit_test.h"
#include "runtime/display/text_field.h"

namespace rt::display {

// The frame clock's period is the integer 1000 / 24, so 41 ms.
Stage::Stage(EventLoop& loop, int width, int height)
    : loop_(loop),
      root_(Element::create("")),
      width_(width),
      height_(height),
      frameClock_(loop, 1000 / kFrameRate),
      caretClock_(loop, kCaretBlinkMs),
      alive_(std::make_shared<bool>(true)) {
  root_->ownerStage_ = this;
  frameClock_.onTick = [this] { tickFrames(); };
  caretClock_.onTick = [this] { caretBlink(); };
}

Stage::~Stage() {
  *alive_ = false;
  // The root is shared and can outlive the stage, so its pointer back is cleared.
  root_->ownerStage_ = nullptr;
}

// ---------------------------------------------------------------- orientation

void Stage::setAutoOrients(bool on) {
  autoOrients_ = on;
  if (onPolicyChanged) onPolicyChanged();
}

void Stage::setAspectRatio(AspectRatio ratio) {
  aspectRatio_ = ratio;
  if (onPolicyChanged) onPolicyChanged();
}

Orientation Stage::orientationFor(Orientation device) const {
  switch (aspectRatio_) {
    case AspectRatio::Portrait:
      return Orientation::Portrait;
    case AspectRatio::Landscape:
      return Orientation::Landscape;
    case AspectRatio::Any:
      break;
  }
  // With a free aspect ratio and auto-rotation off, the screen keeps the orientation it has now. A
  // square stage counts as portrait.
  return autoOrients_ ? device : orientation();
}

// ---------------------------------------------------------------- platform input

void Stage::pointerDown(Point p) {
  // A queued task can run after the stage is destroyed. It owns a share of the flag, which the
  // destructor sets to false, and reads it before using any member. The other input methods follow
  // the same pattern.
  loop_.post([this, alive = alive_, p] {
    if (*alive) deliverPointer(EventType::PointerDown, p);
  });
}

void Stage::pointerMove(Point p) {
  loop_.post([this, alive = alive_, p] {
    if (*alive) deliverPointer(EventType::PointerMove, p);
  });
}

void Stage::pointerUp(Point p) {
  loop_.post([this, alive = alive_, p] {
    if (*alive) deliverPointer(EventType::PointerUp, p);
  });
}

void Stage::pointerLeave() {
  loop_.post([this, alive = alive_] {
    if (*alive) updateHover(nullptr, {});
  });
}

void Stage::keyDown(Key key, bool shift) {
  loop_.post([this, alive = alive_, key, shift] {
    if (*alive) deliverKey(key, shift);
  });
}

void Stage::textInput(std::string text) {
  loop_.post([this, alive = alive_, text = std::move(text)] {
    if (*alive) deliverText(text);
  });
}

void Stage::inputMethod(std::string commit, std::string composition, std::size_t cursor) {
  loop_.post([this, alive = alive_, commit = std::move(commit), composition = std::move(composition), cursor] {
    if (*alive) deliverInputMethod(commit, composition, cursor);
  });
}

void Stage::resize(int width, int height) {
  loop_.post([this, alive = alive_, width, height] {
    // The size is compared when the task runs, so of two queued calls with the same new size only
    // the first sends Resize.
    if (!*alive || (width == width_ && height == height_)) return;
    width_ = width;
    height_ = height;
    invalidateAll();
    Event e(EventType::Resize);
    dispatch(*root_, e);
  });
}

Element* Stage::hitTest(Point p) {
  Element* t = findPointerTarget(*root_, p);
  return t ? t : root_.get();
}

Element* Stage::hovered() const {
  for (const auto& w : hovered_)
    if (auto e = w.lock()) return e.get();
  return nullptr;
}

// Works in a fixed order: extend a drag selection, find the target, update hover, move the focus
// on a press, then send the event itself. A PointerDown listener therefore already sees the new
// focus and caret.
void Stage::deliverPointer(EventType type, Point p) {
  if (auto field = selecting_.lock(); field && type != EventType::PointerDown) {
    // A press in an input field selects from there to wherever the pointer goes.
    auto& f = static_cast<TextField&>(*field);
    // The drag selects only while its field is on this stage and focused; otherwise the move is
    // ignored here, and the release still ends the drag.
    if (f.stage() == this && focus() == &f) {
      f.setSelection(selectionAnchor_, characterAt(f, p));
      keepCaretInView(f);
    }
    if (type == EventType::PointerUp) selecting_.reset();
  }
  Element* target = hitTest(p);
  updateHover(target == root_.get() ? nullptr : target, p);
  if (type == EventType::PointerDown) focusByTap(target, p);
  auto keep = target->shared_from_this();
  Event e(type);
  e.stagePoint = p;
  dispatch(*target, e);
  if (type != EventType::PointerUp || target->kind() != ElementKind::Text || !textHitTester_) return;
  // A released tap on a link of an HTML field.
  auto& field = static_cast<TextField&>(*target);
  // The PointerUp listeners just ran and may have taken the field off the stage, in which case no
  // link is followed.
  if (!field.stage()) return;
  const std::string href = field.linkAt(textHitTester_->characterAt(field, field.globalToLocal(p)));
  if (href.empty()) return;
  Event link(EventType::Link);
  link.stagePoint = p;
  link.text = href;
  dispatch(field, link);
}

// Compares the chain of elements under the pointer with the previous one and reports only the
// differences. Moving from one button to its neighbour in the same panel sends a leave to the
// first and an enter to the second, and nothing to the panel. The root is never part of a chain.
void Stage::updateHover(Element* target, Point p) {
  std::vector<std::shared_ptr<Element>> now;
  for (Element* e = target; e && e != root_.get(); e = e->parent()) now.push_back(e->shared_from_this());
  std::vector<std::shared_ptr<Element>> before;
  // Elements that were destroyed or left this stage since the last update drop out here and get no
  // PointerLeave.
  for (const auto& w : hovered_)
    if (auto e = w.lock(); e && e->stage() == this) before.push_back(std::move(e));
  // The new chain is stored before any event goes out, so a listener calling hovered() gets the
  // new element.
  hovered_.clear();
  for (const auto& e : now) hovered_.push_back(e);
  auto contains = [](const std::vector<std::shared_ptr<Element>>& v, const std::shared_ptr<Element>& e) {
    return std::find(v.begin(), v.end(), e) != v.end();
  };
  for (const auto& e : before)  // deepest first
    if (!contains(now, e)) {
      Event ev(EventType::PointerLeave);
      ev.stagePoint = p;
      dispatch(*e, ev);
    }
  for (auto it = now.rbegin(); it != now.rend(); ++it)  // outermost first
    if (!contains(before, *it)) {
      Event ev(EventType::PointerEnter);
      ev.stagePoint = p;
      dispatch(**it, ev);
    }
}

void Stage::focusByTap(Element* target, Point p) {
  if (target->kind() != ElementKind::Text) return;
  auto& field = static_cast<TextField&>(*target);
  if (!field.input()) return;
  // For a field that already has the focus this does nothing, yet the code below still places the
  // caret and can reopen a keyboard closed with the back key.
  setFocus(&field);
  const std::size_t at = characterAt(field, p);
  field.setSelection(at, at);
  keepCaretInView(field);
  selecting_ = field.weak_from_this();
  selectionAnchor_ = at;
  if (field.needsSoftKeyboard()) requestSoftKeyboard();
}

void Stage::deliverKey(Key key, bool shift) {
  // The device's keyboard takes its own back key: it only closes.
  if (key == Key::Back && keyboardOpen_) {
    closeKeyboard();
    return;
  }
  TextField* field = focus();
  Element& target = field ? static_cast<Element&>(*field) : *root_;
  auto keep = target.shared_from_this();
  Event e(EventType::KeyDown);
  e.key = key;
  e.shift = shift;
  dispatch(target, e);
  if (e.defaultPrevented()) return;
  // A KeyDown listener may have moved the focus, and then the key must not edit the old field.
  if (field && focus() == field) {
    const std::string before = field->text();
    const bool applied = field->applyEditKey(key, shift);
    if (applied) keepCaretInView(*field);
    // applyEditKey also returns true for keys that only move the caret, so the text is compared to
    // send Change for real edits only.
    if (applied && field->text() != before) {
      restartCaret();
      Event change(EventType::Change);
      dispatch(*field, change);
    }
  }
  if (key == Key::Back && onUnhandledBack) onUnhandledBack();
}

void Stage::deliverText(const std::string& text) {
  TextField* field = focus();
  if (!field || !field->input()) return;
  auto keep = field->shared_from_this();
  if (!field->replaceSelection(text)) return;
  keepCaretInView(*field);
  restartCaret();
  Event change(EventType::Change);
  dispatch(*field, change);
}

// The old composition is cleared first, so that the committed text goes in at the caret without
// it, and the new one is then shown after the commit. Change is sent when the field's text changed
// by a commit or by a replaced selection; a composition that merely grows sends none.
void Stage::deliverInputMethod(const std::string& commit, const std::string& composition, std::size_t cursor) {
  TextField* field = focus();
  if (!field || !field->input()) return;
  auto keep = field->shared_from_this();
  bool changed = field->setComposition({}, 0);
  if (!commit.empty()) changed = field->replaceSelection(commit) || changed;
  changed = field->setComposition(composition, cursor) || changed;
  keepCaretInView(*field);
  restartCaret();
  if (!changed) return;
  Event change(EventType::Change);
  dispatch(*field, change);
}

std::size_t Stage::characterAt(TextField& field, Point stagePoint) const {
  if (!textHitTester_) return field.length();
  Point local = field.globalToLocal(stagePoint);
  // The tester measures the unscrolled line, so the part scrolled out on the left is added back.
  if (!field.multiline()) local.x += field.scrollH();
  // The shown text includes the composition and can be longer than the field's own. With 5
  // characters and 3 being composed, a hit at 7 becomes 5.
  return std::min(textHitTester_->characterAt(field, local), field.length());
}

// Scrolls a single line by the least amount that shows the caret. With room 100 and the caret at
// 130, an unscrolled line moves to 30. If the line then shrinks to end at 110, the scroll falls
// back to 10.
void Stage::keepCaretInView(TextField& field) {
  if (!textHitTester_ || field.multiline()) {
    field.setScrollH(0);
    return;
  }
  const double room = std::max(0.0, field.boxWidth() - 2 * TextField::kGutter - TextField::kCaretWidth);
  const double caret = textHitTester_->caretBox(field, field.displayCaretIndex()).x - TextField::kGutter;
  const double end = textHitTester_->caretBox(field, field.displayLength()).x - TextField::kGutter;
  double scroll = field.scrollH();
  if (caret - scroll > room) scroll = caret - room;
  if (caret < scroll) scroll = caret;
  // No empty space after the end of a line that was scrolled and then shortened.
  scroll = std::min(scroll, std::max(0.0, end - room));
  field.setScrollH(std::max(0.0, scroll));
}

std::optional<Rect> Stage::inputCaretRect() const {
  TextField* field = focus();
  if (!field || !field->input() || !textHitTester_) return std::nullopt;
  Rect box = textHitTester_->caretBox(*field, field->displayCaretIndex());
  if (!field->multiline()) box.x -= field->scrollH();
  return field->stageTransform().mapRect(box);
}

// The path up to the root is taken before the first listener runs, so a listener that moves or
// removes elements neither changes the route nor frees an element on it.
void Stage::dispatch(Element& target, Event& event) {
  std::vector<std::shared_ptr<Element>> path;
  for (Element* e = &target; e; e = e->parent()) path.push_back(e->shared_from_this());
  event.target = &target;
  if (!event.bubbles()) {
    target.notifyListeners(event);
    return;
  }
  for (const auto& e : path) {
    e->notifyListeners(event);
    if (event.propagationStopped()) break;
  }
}

// ---------------------------------------------------------------- focus and keyboard

TextField* Stage::focus() const {
  auto f = focus_.lock();
  return f && f->stage() == this ? static_cast<TextField*>(f.get()) : nullptr;
}

void Stage::setFocus(TextField* field) {
  TextField* old = focus();
  if (old == field) return;
  // Must come before focus_ is reset: closeKeyboard reads the focus to learn which field gets the
  // SoftKeyboardClose event.
  if (keyboardOpen_) closeKeyboard();
  focus_.reset();
  if (field && field->stage() == this) focus_ = field->weak_from_this();
  restartCaret();
  if (old) {
    auto keep = old->shared_from_this();
    old->setComposition({}, 0);  // an unfinished composition goes with the focus
    old->changed();
    Event out(EventType::FocusOut);
    dispatch(*old, out);
  }
  // Focus is read again instead of using the argument, because a FocusOut listener may have
  // changed it, and a field not on this stage never received it.
  if (TextField* now = focus()) {
    auto keep = now->shared_from_this();
    now->changed();
    Event in(EventType::FocusIn);
    dispatch(*now, in);
  }
}

void Stage::requestSoftKeyboard() {
  TextField* field = focus();
  if (!field || !field->input() || keyboardOpen_) return;
  openKeyboard();
}

// Needs a focused field, which requestSoftKeyboard has checked. The flag changes at once, so a
// second request before the event arrives does nothing.
void Stage::openKeyboard() {
  keyboardOpen_ = true;
  std::weak_ptr<Element> field = focus()->weak_from_this();
  // The keyboard's own animation reports later, as on a phone.
  loop_.post([this, alive = alive_, field] {
    if (!*alive) return;
    if (auto f = field.lock(); f && f->stage() == this) {
      Event e(EventType::SoftKeyboardOpen);
      dispatch(*f, e);
    }
  });
}

void Stage::closeKeyboard() {
  keyboardOpen_ = false;
  TextField* was = focus();
  std::weak_ptr<Element> field = was ? was->weak_from_this() : std::weak_ptr<Element>();
  loop_.post([this, alive = alive_, field] {
    if (!*alive) return;
    if (auto f = field.lock(); f && f->stage() == this) {
      Event e(EventType::SoftKeyboardClose);
      dispatch(*f, e);
    }
  });
}

// Shows the caret at once and begins a new blink period, so it stays visible while the user types.
// Only input fields blink.
void Stage::restartCaret() {
  caretClock_.reset();
  TextField* field = focus();
  if (!field) return;
  field->caretPhase_ = true;
  field->changed();
  if (field->input()) caretClock_.start();
}

void Stage::caretBlink() {
  TextField* field = focus();
  if (!field || !field->input()) {
    caretClock_.stop();
    return;
  }
  field->caretPhase_ = !field->caretPhase_;
  field->changed();
}

// ---------------------------------------------------------------- tree bookkeeping

void Stage::resumeFrameClock(Element& e) {
  if (!frameClock_.running() && e.anyPlaying()) startFrameClock();
}

void Stage::elementDetached(Element& e) {
  auto f = focus_.lock();
  // Walks up from the focused field to see whether the detached element is the field itself or one
  // of its ancestors. No FocusOut or SoftKeyboardClose is sent.
  for (Element* a = f.get(); a; a = a->parent())
    if (a == &e) {
      // The field left the stage with the subtree: its focus and keyboard go quietly.
      focus_.reset();
      keyboardOpen_ = false;
      caretClock_.stop();
      return;
    }
}

void Stage::startFrameClock() {
  if (!frameClock_.running()) frameClock_.start();
}

void Stage::tickFrames() {
  std::size_t playing = 0;
  // Collect first: advancing a frame may change which children are present.
  std::vector<std::shared_ptr<Element>> due;
  std::vector<Element*> todo{root_.get()};
  while (!todo.empty()) {
    Element* e = todo.back();
    todo.pop_back();
    if (e->playing()) due.push_back(e->shared_from_this());
    for (const auto& c : e->children())
      if (c->present()) todo.push_back(c.get());
  }
  for (const auto& e : due)
    if (e->playing() && e->stage() == this) {
      e->advanceFrame();
      ++playing;
    }
  // The clock stops on the first tick that advances nothing, and resumeFrameClock or
  // startFrameClock has to start it again.
  if (playing == 0) frameClock_.stop();
}

// ---------------------------------------------------------------- drawing

void Stage::noteChange() {
  // The flag starts out true, so the listener stays silent until the first collectChanges; after
  // that, it is called once per collection.
  if (pendingChange_) return;
  pendingChange_ = true;
  if (changeListener_) changeListener_();
}

void Stage::setBackground(Color color) {
  if (color == background_) return;
  background_ = color;
  invalidateAll();
}

void Stage::invalidateAll() {
  everything_ = true;
  noteChange();
}

DirtyRegion Stage::collectChanges() {
  DirtyRegion region;
  const bool everything = everything_;
  // Runs even when the whole screen is redrawn and its region is discarded, because the walk also
  // renews each element's drawn bounds.
  ChangeCollector(region).run(*root_, everything);
  const Rect screen{0, 0, static_cast<double>(width_), static_cast<double>(height_)};
  if (everything) {
    region = DirtyRegion();
    region.add(screen);
  }
  region.clipTo(screen);
  everything_ = false;
  pendingChange_ = false;
  return region;
}

}  // namespace rt::display
