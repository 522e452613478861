#include "runtime/display/scroll_kit.h"

#include <algorithm>
#include <cmath>

namespace rt::display {
namespace {
constexpr const char* kListenKey = "scroll_kit";
}

ScrollKit::ScrollKit(EventLoop& loop, Element& target, ScrollKitParts parts, double upper, double contentSize,
                     double windowSize)
    : target_element_(target),
      parts_(parts),
      upper_(upper),
      lower_(upper - std::max(0.0, contentSize - windowSize)),
      contentSize_(contentSize),
      windowSize_(windowSize),
      target_(target.y()),
      timer_(loop, kFrameMs) {
  if (parts_.track) {
    trackY_ = parts_.track->y();
    trackLength_ = parts_.track->height();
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
  if (target_ == target_element_.y() || timer_.running()) return;
  timer_.start();
  if (onScrollStart) onScrollStart();
}

void ScrollKit::step() {
  const double y = target_element_.y();
  const double rest = target_ - y;
  if (std::abs(rest) < 0.5) {
    place(target_);
    timer_.stop();
    if (onScrollComplete) onScrollComplete();
    return;
  }
  place(y + rest / easing_);
}

void ScrollKit::place(double y) {
  target_element_.setY(y);
  resizeSlider();
}

void ScrollKit::resizeSlider() {
  if (!parts_.slider || underflow() || trackLength_ <= 0) return;
  const double length = std::max(kMinSlider, trackLength_ * windowSize_ / contentSize_);
  parts_.slider->setHeight(length);
  const double ratio = upper_ == lower_ ? 0 : (upper_ - target_element_.y()) / (upper_ - lower_);
  parts_.slider->setY(trackY_ + std::clamp(ratio, 0.0, 1.0) * (trackLength_ - length));
}

}  // namespace rt::display
