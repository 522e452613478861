#pragma once
// The finger-scrolled list both chat lists are: a design element with `content` (holding
// the moving `contentBody` and the window `contentMask`), `scrollBox` (`slider` on `base`)
// and `arrowUp`/`arrowDown`, driven by a scroll kit rebuilt at every reset, with drag and
// fling on top: each move scrolls by 1.5 times its distance (easing 2), a release after a
// drag glides 7 times the last move further (easing 6).
//
// The slider: hidden with its track when the content fits the window; otherwise always
// shown (the comment list, the category strip) or only while the content moves (the stamp
// grid). The lists scroll vertically; the category strip is the same list on the x axis.

#include <memory>
#include <optional>
#include <span>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/element.h"
#include "runtime/display/scroll_kit.h"

namespace app {

class ScrollList {
 public:
  static constexpr double DRAG_FACTOR = 1.5;
  static constexpr double FLING_FACTOR = 7;
  static constexpr double EASING_SET_UP = 4;
  static constexpr double EASING_DRAG = 2;
  static constexpr double EASING_FLING = 6;

  // The elements below the list's root that the list works on.
  static std::span<const rt::display::Requirement> needs();

  enum class SliderShown { Always, WhileMoving };
  enum class Place { Top, End };

  ScrollList(rt::EventLoop& loop, rt::display::Element& root, SliderShown slider,
             rt::display::Axis axis = rt::display::Axis::Y);
  ~ScrollList();
  ScrollList(const ScrollList&) = delete;
  ScrollList& operator=(const ScrollList&) = delete;

  // A new kit for the content as it is now, the content at `place`.
  void reset(Place place);
  // A new kit, the content kept where it was (within the new bounds).
  void resetKeepingPlace();

  rt::display::Element& root() { return root_; }
  rt::display::Element& contentBody() { return *contentBody_; }
  rt::display::ScrollKit& kit() { return *kit_; }
  bool dragging() const { return dragging_; }
  bool sliderMarkedVisible() const { return sliderVisible_; }
  // The content is not at its lower bound: the user scrolled away from the end.
  bool awayFromEnd() const;

 private:
  void setUp(std::optional<double> keepY, Place place);
  void press(rt::display::Event& e);
  void move(rt::display::Event& e);
  void release();
  void stopListeningOnStage();
  void observe();
  void showSlider(bool on);
  // Along the axis: the pointer in the list's coordinates, an element's place and length.
  double listY(const rt::display::Event& e) const;
  double along(const rt::display::Element& e) const;
  double lengthOf(const rt::display::Element& e) const;

  rt::EventLoop& loop_;
  rt::display::Element& root_;
  SliderShown sliderMode_;
  rt::display::Axis axis_;
  rt::display::Element* contentBody_;
  rt::display::Element* contentMask_;
  rt::display::Element* slider_;
  rt::display::Element* base_;
  rt::display::ScrollKitParts parts_;
  std::unique_ptr<rt::display::ScrollKit> kit_;
  rt::display::Element* listeningStage_ = nullptr;

  bool dragging_ = false;  // the finger moved since the press
  bool pressed_ = false;
  bool scrolling_ = false;
  bool sliderVisible_ = false;
  double pastY_ = 0;
  double velocityY_ = 0;
  rt::Timer observer_;
};

}  // namespace app
