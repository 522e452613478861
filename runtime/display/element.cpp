/*
 * Keeps the display tree and turns its state into the geometry, frame choice and redraw marks that
 * drawing relies on. Parents own children through shared pointers, while the link upwards is a raw
 * pointer, cleared on removal and destruction. Placement setters skip equal values and otherwise
 * call changed(), which marks the element and its ancestors and notifies the stage at the root.
 * Only the root holds the stage pointer, so stage lookups climb the tree.
 */
#include "runtime/display/element.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/stage.h"

namespace rt::display {

Element::Element(ElementKind kind, std::string name) : kind_(kind), name_(std::move(name)) {}

Element::~Element() {
  // Other shared pointers may keep a child alive longer than its parent, so the raw back pointer
  // must not be left dangling.
  for (auto& c : children_) c->parent_ = nullptr;
}

Element::Ptr Element::create(std::string name) {
  return Ptr(new Element(ElementKind::Clip, std::move(name)));
}

// ---------------------------------------------------------------- tree

Element* Element::topmost() {
  Element* e = this;
  while (e->parent_) e = e->parent_;
  return e;
}

Stage* Element::stage() const { return const_cast<Element*>(this)->topmost()->ownerStage_; }

std::string Element::path() const {
  std::vector<const std::string*> names;
  // The walk stops below the stage's root, so the root's name is not part of the path.
  for (const Element* e = this; e && !e->ownerStage_; e = e->parent_) names.push_back(&e->name_);
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += '.';
    out += **it;
  }
  return out;
}

void Element::addChild(Ptr child, std::vector<int> presentIn) {
  if (!child || child.get() == this) return;
  for (Element* a = parent_; a; a = a->parent_)
    if (a == child.get()) return;  // an ancestor cannot become its own descendant
  // Must come before the new links are set, because removal clears parent_ and presentIn_. Adding
  // an existing child again therefore moves it to the top.
  if (child->parent_) child->parent_->removeChild(*child);
  child->parent_ = this;
  child->presentIn_ = std::move(presentIn);
  children_.push_back(std::move(child));
  changed();
  if (Stage* s = stage()) s->resumeFrameClock(*children_.back());
}

Element::Ptr Element::removeChild(Element& child) {
  auto it = std::find_if(children_.begin(), children_.end(), [&](const Ptr& c) { return c.get() == &child; });
  if (it == children_.end()) return nullptr;
  Ptr taken = std::move(*it);
  children_.erase(it);
  changed();
  // Looked up from the parent, since the child can no longer reach the stage once its parent_ is
  // cleared.
  Stage* s = stage();
  taken->parent_ = nullptr;
  taken->presentIn_.clear();
  if (s) s->elementDetached(*taken);
  return taken;
}

Element* Element::child(std::string_view name) const {
  for (const auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

// For "menu_mc.update_bt" the dot is at 7: the first step finds menu_mc, the second searches it
// for "update_bt". An empty path gives null, not this element.
Element* Element::find(std::string_view path) const {
  const Element* e = this;
  while (e && !path.empty()) {
    const auto dot = path.find('.');
    e = e->child(path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
  }
  return const_cast<Element*>(e == this ? nullptr : e);
}

bool Element::present() const {
  if (!parent_ || presentIn_.empty()) return true;
  return std::find(presentIn_.begin(), presentIn_.end(), parent_->currentFrame_) != presentIn_.end();
}

bool Element::shown() const {
  if (!stage()) return false;
  for (const Element* e = this; e; e = e->parent_)
    if (!e->present() || !e->visible_ || e->alpha_ <= 0) return false;
  return true;
}

// Looks at this element alone; unlike shown(), it ignores ancestors and the stage.
bool Element::drawable() const { return present() && visible_ && alpha_ > 0 && maskedElement_.expired(); }

// ---------------------------------------------------------------- frames

std::string_view Element::currentLabel() const {
  return frames_.empty() ? std::string_view{} : std::string_view(frames_[currentFrame_ - 1].label);
}

void Element::setFrames(std::vector<Frame> frames) {
  frames_ = std::move(frames);
  ++framesRevision_;
  // The new timeline may be shorter, so the old frame number could index past its end.
  currentFrame_ = 1;
  changed();
}

const Art& Element::art() const {
  static const Art kNone;
  return frames_.empty() ? kNone : frames_[currentFrame_ - 1].art;
}

void Element::setFrame(int frame) {
  // With 4 frames, 9 becomes 4 and 0 becomes 1, which keeps currentFrame_ - 1 a valid index.
  frame = std::clamp(frame, 1, totalFrames());
  if (frame == currentFrame_) return;
  currentFrame_ = frame;
  changed();
  // A playing child that this frame brings back plays on.
  if (Stage* s = stage()) s->resumeFrameClock(*this);
}

void Element::gotoAndStop(int frame) {
  // Cleared before the frame changes, so the clock call inside setFrame already finds this element
  // stopped.
  playing_ = false;
  setFrame(frame);
}

void Element::gotoAndPlay(int frame) {
  setFrame(frame);
  play();
}

void Element::play() {
  if (totalFrames() < 2) return;
  // Set even when off stage; addChild asks the stage to resume the clock once the element is
  // attached.
  playing_ = true;
  if (Stage* s = stage()) s->startFrameClock();
}

void Element::stop() { playing_ = false; }

// Wraps around: after frame 4 of 4 comes frame 1.
void Element::advanceFrame() { setFrame(currentFrame_ == totalFrames() ? 1 : currentFrame_ + 1); }

// Children absent from the current frame count too.
bool Element::anyPlaying() const {
  if (playing_) return true;
  return std::any_of(children_.begin(), children_.end(), [](const Ptr& c) { return c->anyPlaying(); });
}

// ---------------------------------------------------------------- placement

void Element::setX(double v) {
  if (v == x_) return;
  x_ = v;
  changed();
}
void Element::setY(double v) {
  if (v == y_) return;
  y_ = v;
  changed();
}
void Element::setPosition(double x, double y) {
  setX(x);
  setY(y);
}
void Element::setScaleX(double v) {
  if (v == scaleX_) return;
  scaleX_ = v;
  changed();
}
void Element::setScaleY(double v) {
  if (v == scaleY_) return;
  scaleY_ = v;
  changed();
}
// 270 is stored as -90, so rotation() can differ from the value passed in, and setting 270 again
// counts as no change.
void Element::setRotation(double degrees) {
  // Kept within -180..180 as a timeline reports it.
  degrees = std::remainder(degrees, 360.0);
  if (degrees == rotation_) return;
  rotation_ = degrees;
  changed();
}
void Element::setAlpha(double v) {
  // clamp would let NaN through, and NaN never equals the stored value, so each call would count
  // as a change.
  v = std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0);
  if (v == alpha_) return;
  alpha_ = v;
  changed();
}
void Element::setVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  changed();
}
void Element::setEnabled(bool v) { enabled_ = v; }

double Element::width() const { return localTransform().mapRect(localBounds()).width; }
double Element::height() const { return localTransform().mapRect(localBounds()).height; }

// The content is measured before this element's own scale: content 50 wide set to 100 gives scale
// 2, whatever the scale was.
void Element::setWidth(double w) {
  const double content = localBounds().width;
  if (content > 0) setScaleX(w / content);
}
void Element::setHeight(double h) {
  const double content = localBounds().height;
  if (content > 0) setScaleY(h / content);
}

Transform Element::localTransform() const { return Transform::placement(x_, y_, scaleX_, scaleY_, rotation_); }

Transform Element::stageTransform() const {
  Transform t = localTransform();
  // The parent's transform goes on the left, so a point is mapped by the innermost element first
  // and the root last.
  for (const Element* p = parent_; p; p = p->parent_) t = p->localTransform() * t;
  return t;
}

Point Element::localToGlobal(Point p) const { return stageTransform().map(p); }

Point Element::globalToLocal(Point p) const {
  Transform inv;
  // A transform that cannot be inverted, such as one with a scale of 0, yields a default point.
  if (!stageTransform().inverted(inv)) return {};
  return inv.map(p);
}

Rect Element::contentBounds() const { return artBounds(art()); }
bool Element::contentContains(Point local) const { return artContains(art(), local); }

Rect Element::localBounds() const {
  Rect r = contentBounds();
  // Only presence in the frame matters here: invisible or fully transparent children still widen
  // the bounds.
  for (const auto& c : children_)
    if (c->present()) r = r.united(c->localTransform().mapRect(c->localBounds()));
  return r;
}

// ---------------------------------------------------------------- masks

void Element::setMask(Element* mask) {
  if (mask == this) return;
  if (auto old = mask_.lock()) {
    old->maskedElement_.reset();
    old->changed();
  }
  mask_.reset();
  if (mask) {
    // A mask serves one element at a time. This call also clears the mask's maskedElement_, so the
    // new link has to be written after it.
    if (auto formerTarget = mask->maskedElement_.lock()) formerTarget->setMask(nullptr);
    mask_ = mask->weak_from_this();
    mask->maskedElement_ = weak_from_this();
    mask->changed();
  }
  changed();
}

// ---------------------------------------------------------------- listeners

void Element::listen(EventType type, std::string key, EventHandler handler) {
  auto h = std::make_shared<EventHandler>(std::move(handler));
  for (auto& l : listeners_)
    if (l.type == type && l.key == key) {
      // Swaps the pointer instead of overwriting the function, so a handler that replaces itself
      // while running stays alive until notifyListeners is done. The listener keeps its place in
      // the order.
      l.handler = std::move(h);
      return;
    }
  listeners_.push_back({type, std::move(key), std::move(h)});
}

void Element::unlisten(EventType type, std::string_view key) {
  std::erase_if(listeners_, [&](const Listener& l) { return l.type == type && l.key == key; });
}

bool Element::listens(EventType type, std::string_view key) const {
  return std::any_of(listeners_.begin(), listeners_.end(),
                     [&](const Listener& l) { return l.type == type && l.key == key; });
}

void Element::notifyListeners(Event& event) {
  // A listener may add or remove listeners: run the ones present when the event arrived.
  std::vector<std::shared_ptr<EventHandler>> run;
  for (const auto& l : listeners_)
    if (l.type == event.type) run.push_back(l.handler);
  event.currentTarget = this;
  // A handler removed by an earlier one in this round still runs, and an added one waits for the
  // next event.
  for (const auto& h : run) (*h)(event);
}

// ---------------------------------------------------------------- change tracking

void Element::changed() {
  if (dirty_) return;
  dirty_ = true;
  // A mask's change alters what the masked element shows. dirty_ is already set here, so two
  // elements masking each other do not recurse forever.
  if (auto masked = maskedElement_.lock()) masked->changed();
  Element* e = this;
  // A marked ancestor means the ones above it were marked earlier, so the climb can end there. The
  // stage is notified only when the climb reaches the root.
  while (e->parent_ && !e->parent_->descendantDirty_) {
    e = e->parent_;
    e->descendantDirty_ = true;
  }
  if (!e->parent_ && e->ownerStage_) e->ownerStage_->noteChange();
}

// Before notifyListeners sets currentTarget, the point stays in stage coordinates.
Point Event::localPoint() const { return currentTarget ? currentTarget->globalToLocal(stagePoint) : stagePoint; }

}  // namespace rt::display
