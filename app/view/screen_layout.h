#pragma once
// Fits the 1080 x 1920 design canvas to the screen and lays the member's chat screen
// (view_mc on main_mc's frame 2) out for portrait and landscape.
//
// resizeTop(): w, h = the stage in pixels; _orgMaxWidth = int(1920 w / h);
// fitH = int(1920 w / 1080), fitW = w; when fitH > h: fitH = h, fitW = int(1080 fitH / 1920);
// root x = w / 2 - fitW / 2 (kept as _orgMainXPos), root scaled to fitW x fitH, y 0.
//
// onOrientationChange(): the stage in design units (W x H, by the root's scale); W < H is
// portrait, anything else (a square too) landscape. Portrait puts the bars back and the
// video at the top (16:9 in a 4:3 box, letterboxed at y 202.5). Landscape closes the
// panels, hides the bars, centres the root on the screen and lets the video fill the
// width (16:9) or the height (4:3), with fullCover_mc hiding what lies beneath.
//
// Landscape's background back_mc covers the whole stage (x 0 at the centred root, width
// the stage's width in design units), so no strip of the portrait screen shows beside a
// 4:3 picture on any screen width.

#include <functional>

#include "app/view/male/chat_panels.h"
#include "runtime/display/element.h"
#include "runtime/display/geometry.h"
#include "runtime/display/stage.h"

namespace app {

// What the chat layout asks of the pieces around it; empty hooks do nothing.
struct ChatLayoutHooks {
  std::function<bool()> twoShotEstablished;
  // The member's own camera view turned for the screen's orientation.
  std::function<void(bool portrait)> rotateOwnVideo;
  std::function<void()> resetZoom;
  // The zoom's base: video_mc's scale and y after a landscape layout.
  std::function<void(double scaleX, double scaleY, double y)> initZoomBase;
  std::function<void()> scrollCommentsToEnd;
  ChatPanelHooks panels;
};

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

  // ---- The member's chat screen
  void setChatHooks(ChatLayoutHooks hooks) { hooks_ = std::move(hooks); }
  // The performer's video is 16:9 (option 34 "w"), else 4:3; set at chat start.
  void setWide(bool wide) { isWide_ = wide; }
  bool isWide() const { return isWide_; }
  // Chat start: onOrientationChange at every stage resize; chat end: no longer.
  void followOrientation(bool on);
  // Chooses and lays out portrait or landscape; a stage under 1 x 1 is left alone.
  void onOrientationChange();
  void changePortrait();
  void changeLandscape();

 private:
  void onPortraitResize();
  rt::display::Element* chat(std::string_view path) const;

  rt::display::Stage& stage_;
  rt::display::Element& root_;
  int orgMaxWidth_ = 0;
  int orgMainXPos_ = 0;
  int isOrient_ = 0;
  bool isWide_ = false;
  ChatLayoutHooks hooks_;
};

}  // namespace app
