#pragma once
// Fits the 1080 x 1920 design canvas to the screen: the root is scaled to the largest
// 9:16 box that fits the screen's width (and its height, on a screen wider than 9:16),
// top-aligned and centred horizontally. It also keeps the orientation mode the chat
// screens set and the return to portrait after a chat.
//
// resizeTop(): w, h = the stage in pixels; _orgMaxWidth = int(1920 w / h);
// fitH = int(1920 w / 1080), fitW = w; when fitH > h: fitH = h, fitW = int(1080 fitH / 1920);
// root x = w / 2 - fitW / 2 (kept as _orgMainXPos), root scaled to fitW x fitH, y 0.

#include "runtime/display/element.h"
#include "runtime/display/geometry.h"
#include "runtime/display/stage.h"

namespace app {

class ScreenLayout {
 public:
  static constexpr double CANVAS_WIDTH = 1080;
  static constexpr double CANVAS_HEIGHT = 1920;

  // `root` is main_mc on `stage`; both must outlive the layout.
  ScreenLayout(rt::display::Stage& stage, rt::display::Element& root) : stage_(stage), root_(root) {}
  ~ScreenLayout();
  ScreenLayout(const ScreenLayout&) = delete;
  ScreenLayout& operator=(const ScreenLayout&) = delete;

  void resizeTop();
  // Forces portrait after a chat (only while screen 1 shows), then refits once the
  // platform reports the resulting resize.
  void fixPortraitOnLogout();

  // (0, 0, stage width, stage height) in pixels.
  rt::display::Rect getFullScreenRectangle() const;
  rt::display::Rect getStageRectangle() const { return getFullScreenRectangle(); }

  int orgMaxWidth() const { return orgMaxWidth_; }
  int orgMainXPos() const { return orgMainXPos_; }
  // 0 portrait, 1 landscape.
  int isOrient() const { return isOrient_; }
  void setOrient(int mode) { isOrient_ = mode; }

 private:
  void onPortraitResize();

  rt::display::Stage& stage_;
  rt::display::Element& root_;
  int orgMaxWidth_ = 0;
  int orgMainXPos_ = 0;
  int isOrient_ = 0;
};

}  // namespace app
