#pragma once
// A scrollbar kit: moves one element's y (or x, for a horizontal strip) between two bounds,
// jumping or eased (each frame the element goes the remaining distance divided by the
// easing), and keeps a slider on its track in step (its length window / content of the
// track's). Arrow buttons step a quarter window. Content no longer than the window is an
// underflow: nothing to scroll. The element never passes a bound.

#include <functional>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/display/element.h"

namespace rt::display {

struct ScrollKitParts {
  Element* arrowUp = nullptr;
  Element* arrowDown = nullptr;
  Element* track = nullptr;
  Element* slider = nullptr;
};

enum class Axis { X, Y };

class ScrollKit {
 public:
  static constexpr TimeMs kFrameMs = 1000 / 24;
  static constexpr double kMinSlider = 24;

  // `upper` is the top position (target's y, or x, with the content's start in view); the
  // lower bound follows from the content and window lengths along the axis.
  ScrollKit(EventLoop& loop, Element& target, ScrollKitParts parts, double upper, double contentSize, double windowSize,
            Axis axis = Axis::Y);
  ~ScrollKit();
  ScrollKit(const ScrollKit&) = delete;
  ScrollKit& operator=(const ScrollKit&) = delete;

  bool underflow() const { return contentSize_ <= windowSize_; }
  double upper() const { return upper_; }
  double lower() const { return lower_; }
  double target() const { return target_; }
  bool scrolling() const { return timer_.running(); }

  void setEasing(double easing) { easing_ = easing < 1 ? 1 : easing; }
  // Off: moves jump; on: they are eased.
  void setSmoothing(bool on) { smoothing_ = on; }
  void scrollTo(double y);
  void scrollBy(double dy) { scrollTo(target_ + dy); }
  // 0 the upper bound, 1 the lower.
  void scrollToRatio(double ratio) { scrollTo(upper_ + (lower_ - upper_) * ratio); }
  void resizeSlider();

  std::function<void()> onScrollStart;
  std::function<void()> onScrollComplete;

 private:
  void step();
  void place(double y);
  double position() const;

  Axis axis_;
  Element& target_element_;
  ScrollKitParts parts_;
  double upper_, lower_, contentSize_, windowSize_;
  double trackStart_ = 0, trackLength_ = 0;
  double target_;
  double easing_ = 4;
  bool smoothing_ = true;
  Timer timer_;
};

}  // namespace rt::display
