/*
 * Scroll requests end in scrollTo, which clamps the goal, then either jumps or starts the timer
 * whose ticks run step until the goal is reached. Both ways move the element through place, which
 * also updates the slider. The element's own coordinate is the current position, while target_ is
 * where it is heading.
 */
#include "runtime/display/scroll_kit.h"

#include <algorithm>
#include <cmath>

namespace rt::display {
namespace {
constexpr const char* kListenKey = "scroll_kit";
}

// With upper 0, content 500 and window 200 the lower bound is -300. Content shorter than the
// window makes both bounds equal.
ScrollKit::ScrollKit(EventLoop& loop, Element& target, ScrollKitParts parts, double upper, double contentSize,
                     double windowSize, Axis axis)
    : axis_(axis),
      target_element_(target),
      parts_(parts),
      upper_(upper),
      lower_(upper - std::max(0.0, contentSize - windowSize)),
      contentSize_(contentSize),
      windowSize_(windowSize),
      target_(axis == Axis::X ? target.x() : target.y()),
      timer_(loop, kFrameMs) {
  if (parts_.track) {
    trackStart_ = axis_ == Axis::X ? parts_.track->x() : parts_.track->y();
    trackLength_ = axis_ == Axis::X ? parts_.track->width() : parts_.track->height();
  }
  timer_.onTick = [this] { step(); };
  const double stepSize = windowSize_ / 4;
  if (parts_.arrowUp)
    parts_.arrowUp->listen(EventType::PointerUp, kListenKey, [this, stepSize](Event&) { scrollBy(stepSize); });
  if (parts_.arrowDown)
    parts_.arrowDown->listen(EventType::PointerUp, kListenKey, [this, stepSize](Event&) { scrollBy(-stepSize); });
  if (parts_.track) parts_.track->setMouseEnabled(!underflow());
}

ScrollKit::~ScrollKit() {
  if (parts_.arrowUp) parts_.arrowUp->unlisten(EventType::PointerUp, kListenKey);
  if (parts_.arrowDown) parts_.arrowDown->unlisten(EventType::PointerUp, kListenKey);
}

void ScrollKit::scrollTo(double y) {
  target_ = std::clamp(y, lower_, upper_);
  if (!smoothing_) {
    const bool was = timer_.running();
    timer_.stop();
    place(target_);
    if (was && onScrollComplete) onScrollComplete();
    return;
  }
  // A running timer picks up the new target_ by itself, so a request made mid-scroll sends no
  // second onScrollStart.
  if (target_ == position() || timer_.running()) return;
  timer_.start();
  if (onScrollStart) onScrollStart();
}

double ScrollKit::position() const { return axis_ == Axis::X ? target_element_.x() : target_element_.y(); }

void ScrollKit::step() {
  const double y = position();
  const double rest = target_ - y;
  // Dividing the remainder only creeps closer, so the last half pixel is snapped to end exactly on
  // target_.
  if (std::abs(rest) < 0.5) {
    place(target_);
    timer_.stop();
    if (onScrollComplete) onScrollComplete();
    return;
  }
  place(y + rest / easing_);
}

void ScrollKit::place(double y) {
  if (axis_ == Axis::X)
    target_element_.setX(y);
  else
    target_element_.setY(y);
  resizeSlider();
}

void ScrollKit::resizeSlider() {
  if (!parts_.slider || underflow() || trackLength_ <= 0) return;
  // A track of 200, window 200 and content 500 give a length of 80. Halfway down, the slider sits
  // 60 into the track, half of the 120 left over.
  const double length = std::max(kMinSlider, trackLength_ * windowSize_ / contentSize_);
  const double ratio = upper_ == lower_ ? 0 : (upper_ - position()) / (upper_ - lower_);
  const double at = trackStart_ + std::clamp(ratio, 0.0, 1.0) * (trackLength_ - length);
  if (axis_ == Axis::X) {
    parts_.slider->setWidth(length);
    parts_.slider->setX(at);
  } else {
    parts_.slider->setHeight(length);
    parts_.slider->setY(at);
  }
}

}  // namespace rt::display
