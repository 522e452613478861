#pragma once
// The zoom of the performer's picture on the member's chat screen. A tap on the picture
// (movie_mc.zoom_mc, which also masks movie_mc.video_mc) steps through the levels S
// (normal), M and L and back to S; while zoomed, dragging the picture pans it. Growing
// (and a 4:3 picture's shrinking) runs in steps of the 20 ms step timer: 0.05 a step up
// to the base scale + 0.5 (M) or + 1 (L), 0.1 a step down. zoomCur shows the level.
//
// The base scale is the picture's scale in the layout it is in: (1, 1) in portrait, what
// the landscape layout recorded (initScale) in landscape. Portrait is told by header_mc
// being visible, as the landscape layout hides it.
//
// One MovieZoom serves one chat: its timer and its listeners go with it, so a zoom that
// is still stepping when the chat ends never scales the next chat's picture.

#include <functional>
#include <optional>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/display/element.h"

namespace app {

class MovieZoom {
 public:
  static constexpr int SIZE_S = 1;
  static constexpr int SIZE_M = 2;
  static constexpr int SIZE_L = 3;
  static constexpr rt::TimeMs STEP_MS = 20;
  static constexpr double GROW_STEP = 0.05;
  static constexpr double SHRINK_STEP = 0.1;
  static constexpr double TAP_SLOP = 30;  // a release this close to the press (both ways) is a tap

  // `root` is main_mc (view_mc.movie_mc.video_mc, zoom_mc, zoomCur and view_mc.header_mc
  // below it); `isWide` tells a 16:9 picture from a 4:3 one.
  MovieZoom(rt::EventLoop& loop, rt::display::Element& root, std::function<bool()> isWide);
  ~MovieZoom();
  MovieZoom(const MovieZoom&) = delete;
  MovieZoom& operator=(const MovieZoom&) = delete;

  // The mask, level S and the tap handling.
  void initialize();
  // The landscape layout's scale and y of video_mc.
  void initScale(double scaleX, double scaleY, double y);
  // Back to level S at once (before a layout places the picture again).
  void resetZoom();
  // No longer reacts to taps.
  void removeZoomListener();

  int nowSize() const { return nowSize_; }
  bool stepping() const { return timer_.running(); }

 private:
  void press(rt::display::Event& e);
  void release(rt::display::Event& e);
  void stopDragging();
  void changeSize();
  void step();
  bool portrait() const;
  double baseX() const { return portrait() ? 1 : orgScaleX_; }

  rt::display::Element& root_;
  rt::display::Element& video_;
  rt::display::Element& zoom_;
  rt::display::Element& zoomCur_;
  rt::display::Element& header_;
  std::function<bool()> isWide_;
  rt::Timer timer_;
  int nowSize_ = SIZE_S;
  double orgScaleX_ = 1, orgScaleY_ = 1, orgY_ = 0;
  std::optional<rt::display::Point> pressedAt_;     // in main_mc's coordinates
  std::optional<rt::display::Point> dragFrom_;      // the picture's place at the press
  rt::display::Element* listeningStage_ = nullptr;
};

}  // namespace app
