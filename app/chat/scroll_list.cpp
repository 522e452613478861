/*
 * Scrolls a content clip behind a window by finger, along one axis, with a ScrollKit doing the
 * movement. A press starts the observer and listens on the stage; moves pass their steps to the
 * kit, and the release adds a fling. setUp() builds a new kit at each reset, since the kit is
 * given the lengths as numbers. The observer polls the drag and scroll flags to show or hide a
 * WhileMoving slider, and stops once nothing moves and no finger is down.
 */
#include "app/chat/scroll_list.h"

#include "runtime/display/stage.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::ElementKind;
using rt::display::EventType;

constexpr const char* kKey = "scroll_list";

const rt::display::Requirement kNeeds[] = {
    {"content", ElementKind::Clip},         {"content.contentBody", ElementKind::Clip},
    {"content.contentMask", ElementKind::Clip}, {"scrollBox.slider", ElementKind::Clip},
    {"scrollBox.base", ElementKind::Clip},  {"arrowUp", ElementKind::Clip},
    {"arrowDown", ElementKind::Clip},
};

}  // namespace

std::span<const rt::display::Requirement> ScrollList::needs() { return kNeeds; }

// parts_ is filled from base_ and slider_, so these have to be declared before it.
ScrollList::ScrollList(rt::EventLoop& loop, Element& root, SliderShown slider, rt::display::Axis axis)
    : loop_(loop),
      root_(root),
      sliderMode_(slider),
      axis_(axis),
      contentBody_(root.find("content.contentBody")),
      contentMask_(root.find("content.contentMask")),
      slider_(root.find("scrollBox.slider")),
      base_(root.find("scrollBox.base")),
      parts_{root.find("arrowUp"), root.find("arrowDown"), base_, slider_},
      observer_(loop, rt::display::ScrollKit::kFrameMs) {
  observer_.onTick = [this] { observe(); };
  root_.listen(EventType::PointerDown, kKey, [this](rt::display::Event& e) { press(e); });
  reset(Place::Top);
}

ScrollList::~ScrollList() {
  stopListeningOnStage();
  root_.unlisten(EventType::PointerDown, kKey);
}

// One unit of slack: with the end at -300, content at -299 counts as being there and content at
// -298 does not.
bool ScrollList::awayFromEnd() const { return kit_ && along(*contentBody_) > kit_->lower() + 1; }

double ScrollList::along(const Element& e) const { return axis_ == rt::display::Axis::X ? e.x() : e.y(); }

double ScrollList::lengthOf(const Element& e) const {
  return axis_ == rt::display::Axis::X ? e.width() : e.height();
}

void ScrollList::reset(Place place) { setUp(std::nullopt, place); }

// The position is read before setUp() puts the content back to 0; with a position given, the place
// has no effect.
void ScrollList::resetKeepingPlace() { setUp(along(*contentBody_), Place::End); }

void ScrollList::setUp(std::optional<double> keepY, Place place) {
  kit_.reset();
  if (axis_ == rt::display::Axis::X)
    contentBody_->setX(0);
  else
    contentBody_->setY(0);
  const double content = lengthOf(*contentBody_), window = lengthOf(*contentMask_);
  kit_ = std::make_unique<rt::display::ScrollKit>(loop_, *contentBody_, parts_, 0, content, window, axis_);
  kit_->onScrollStart = [this] { scrolling_ = true; };
  kit_->onScrollComplete = [this] { scrolling_ = false; };
  kit_->setEasing(EASING_SET_UP);
  // Smoothing is off only while the content is put in its place.
  kit_->setSmoothing(false);
  if (keepY)
    kit_->scrollTo(*keepY);
  else if (place == Place::End)
    kit_->scrollToRatio(1);
  // The old kit may have gone in mid-scroll with this flag still set.
  scrolling_ = false;
  showSlider(sliderMode_ == SliderShown::Always || sliderVisible_);
  kit_->resizeSlider();
  kit_->setSmoothing(true);
  // A reset can come while a finger is down; the new kit then needs the drag's easing instead of
  // the one set above.
  if (dragging_ || pressed_) kit_->setEasing(EASING_DRAG);
}

void ScrollList::showSlider(bool on) {
  const bool shown = on && !kit_->underflow();
  slider_->setVisible(shown);
  base_->setVisible(shown);
}

double ScrollList::listY(const rt::display::Event& e) const {
  const auto p = root_.globalToLocal(e.stagePoint);
  return axis_ == rt::display::Axis::X ? p.x : p.y;
}

void ScrollList::press(rt::display::Event& e) {
  auto* stage = root_.stage();
  if (!stage || pressed_) return;
  pressed_ = true;
  // Listening on the stage's root lets a drag go on outside the list. The root is remembered so
  // that the same element is unlistened later.
  listeningStage_ = &stage->root();
  listeningStage_->listen(EventType::PointerMove, kKey, [this](rt::display::Event& ev) { move(ev); });
  listeningStage_->listen(EventType::PointerUp, kKey, [this](rt::display::Event&) { release(); });
  kit_->setEasing(EASING_DRAG);
  pastY_ = listY(e);
  velocityY_ = 0;
  observer_.start();
}

void ScrollList::move(rt::display::Event& e) {
  const double y = listY(e);
  dragging_ = true;
  // The step since the last event, not a speed over time: from 100 to 112 is 12. The last step
  // also sizes the fling.
  velocityY_ = y - pastY_;
  kit_->scrollBy(velocityY_ * DRAG_FACTOR);
  pastY_ = y;
}

void ScrollList::release() {
  stopListeningOnStage();
  pressed_ = false;
  // A press that never moved gives no fling.
  if (dragging_) {
    kit_->setEasing(EASING_FLING);
    kit_->scrollBy(velocityY_ * FLING_FACTOR);
  }
  dragging_ = false;
}

void ScrollList::stopListeningOnStage() {
  if (!listeningStage_) return;
  listeningStage_->unlisten(EventType::PointerMove, kKey);
  listeningStage_->unlisten(EventType::PointerUp, kKey);
  listeningStage_ = nullptr;
}

void ScrollList::observe() {
  const bool moving = dragging_ || scrolling_;
  if (!sliderVisible_ && moving) {
    sliderVisible_ = true;
    if (sliderMode_ == SliderShown::WhileMoving) showSlider(true);
  } else if (sliderVisible_ && !moving && !pressed_) {
    sliderVisible_ = false;
    if (sliderMode_ == SliderShown::WhileMoving) showSlider(false);
    observer_.stop();
  } else if (!moving && !pressed_) {
    // The finger was lifted with no movement seen: there is no slider to hide, but the observer
    // still has to stop.
    observer_.stop();
  }
}

}  // namespace app
