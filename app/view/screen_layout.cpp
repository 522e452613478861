/*
 * Scales the design canvas into the stage and rearranges the chat screen when the orientation
 * changes. resizeTop sets the root's scale and keeps orgMaxWidth_ and orgMainXPos_, which
 * changePortrait needs to put the background and the root back, so it has to run before a portrait
 * layout. While followOrientation is on, a stage resize reaches onOrientationChange, which picks
 * one of the two layouts. Both give up before moving anything when an element they need is
 * missing, and call the pieces around them through hooks_, testing each hook first.
 */
#include "app/view/screen_layout.h"

#include <string>

namespace app {
namespace {

using rt::display::Element;

// Both listeners sit on the same root for the same event; separate names let one be removed
// without the other.
constexpr const char* kPortraitListener = "ScreenLayout.fixPortraitOnLogout";
constexpr const char* kOrientationListener = "ScreenLayout.onOrientationChange";
constexpr const char* kPortraitOnly[] = {"header_mc", "status_mc", "performerName_txt", "point_mc", "report_bt"};

// The chat screen's video area in portrait, design units; x inside movie_mc from its centre.
constexpr double kMovieX = 540, kMovieY = 90, kMovieW = 1080, kMovieH = 810;
// 607.5 is 1080 x 9 / 16, and 202.5 + 607.5 = 810, so the wide picture ends at the lower edge of
// the 4:3 box.
constexpr double kWideVideoY = 202.5, kWideVideoH = 607.5;

void show(Element* e, bool on) {
  if (e) e->setVisible(on);
}

}  // namespace

// Both listeners capture this, and the stage outlives the layout.
ScreenLayout::~ScreenLayout() {
  stage_.root().unlisten(rt::display::EventType::Resize, kPortraitListener);
  stage_.root().unlisten(rt::display::EventType::Resize, kOrientationListener);
}

void ScreenLayout::resizeTop() {
  const int w = stage_.width();
  const int h = stage_.height();
  if (w <= 0 || h <= 0) return;
  // Example, stage 1200 x 1600: orgMaxWidth_ = 1920 x 1200 / 1600 = 1440. fitH = 2133 exceeds
  // 1600, so fitH = 1600 and fitW = 900; the root is scaled by 0.833 and starts at x = 600 - 450 =
  // 150. At that scale 1440 units are the stage's 1200 pixels.
  orgMaxWidth_ = static_cast<int>(CANVAS_HEIGHT * w / h);
  int fitH = static_cast<int>(CANVAS_HEIGHT * w / CANVAS_WIDTH);
  int fitW = w;
  if (fitH > h) {
    fitH = h;
    fitW = static_cast<int>(CANVAS_WIDTH * fitH / CANVAS_HEIGHT);
  }
  const double x = w / 2.0 - fitW / 2.0;
  orgMainXPos_ = static_cast<int>(x);
  root_.setScaleX(fitW / CANVAS_WIDTH);
  root_.setScaleY(fitH / CANVAS_HEIGHT);
  root_.setPosition(x, 0);
}

void ScreenLayout::fixPortraitOnLogout() {
  if (root_.currentFrame() != 1) return;
  // The listener goes on before the aspect ratio changes, so a resize reported during that call is
  // not missed.
  stage_.root().listen(rt::display::EventType::Resize, kPortraitListener, [this](auto&) { onPortraitResize(); });
  stage_.setAutoOrients(false);
  stage_.setAspectRatio(rt::display::AspectRatio::Portrait);
}

void ScreenLayout::onPortraitResize() {
  // Works once: the listener is removed before the ratio is released, so a resize caused by the
  // release does not come back here. The screen is checked again because a chat may have begun in
  // the meantime.
  stage_.root().unlisten(rt::display::EventType::Resize, kPortraitListener);
  stage_.setAspectRatio(rt::display::AspectRatio::Any);
  if (root_.currentFrame() == 1) resizeTop();
}

rt::display::Rect ScreenLayout::getFullScreenRectangle() const {
  return {0, 0, static_cast<double>(stage_.width()), static_cast<double>(stage_.height())};
}

// ---------------------------------------------------------------- the member's chat screen

Element* ScreenLayout::chat(std::string_view path) const { return root_.find("view_mc." + std::string(path)); }

void ScreenLayout::followOrientation(bool on) {
  if (on)
    stage_.root().listen(rt::display::EventType::Resize, kOrientationListener, [this](auto&) { onOrientationChange(); });
  else
    stage_.root().unlisten(rt::display::EventType::Resize, kOrientationListener);
}

void ScreenLayout::onOrientationChange() {
  // A stage without size (a window being laid out) says nothing about the orientation.
  if (stage_.width() < 1 || stage_.height() < 1 || root_.scaleX() <= 0 || root_.scaleY() <= 0) return;
  // With the root at scale 1, a 1920 x 1080 stage gives w = 1920 and h = 1080, hence landscape.
  // isOrient_ is set before the layout runs, so it holds the orientation even when the layout
  // returns early.
  const int h = static_cast<int>(stage_.height() / root_.scaleY());
  const int w = static_cast<int>(stage_.width() / root_.scaleX());
  if (w < h) {
    isOrient_ = 0;
    changePortrait();
    return;
  }
  isOrient_ = 1;
  if (hooks_.panels.closeDiaWeb) hooks_.panels.closeDiaWeb();
  stage_.setFocus(nullptr);
  changeLandscape();
}

void ScreenLayout::changePortrait() {
  const bool twoShot = hooks_.twoShotEstablished && hooks_.twoShotEstablished();
  // Comes before the screen check, so his own view is turned on other screens too.
  if (twoShot && hooks_.rotateOwnVideo) hooks_.rotateOwnVideo(true);
  if (root_.currentFrame() != 2) return;
  Element *movie = chat("movie_mc"), *video = chat("movie_mc.video_mc"), *zoom = chat("movie_mc.zoom_mc"),
          *zoomCur = chat("movie_mc.zoomCur"), *logo = chat("movie_mc.logo_mc"), *own = chat("movie_mc.maleVideo_mc"),
          *back = chat("back_mc"), *cover = chat("fullCover_mc");
  if (!movie || !video || !zoom || !zoomCur || !logo || !own || !back || !cover) return;
  if (hooks_.resetZoom) hooks_.resetZoom();
  for (const char* name : kPortraitOnly) show(chat(name), true);
  zoomCur->gotoAndStop(1);

  own->setPosition(211, 475);
  movie->setY(kMovieY);
  logo->setPosition(270, 726);
  zoomCur->setPosition(-520, 20);
  for (Element* e : {video, zoom}) {
    // x counts from movie_mc's centre, so -540 with a width of 1080 spans it from edge to edge.
    // The zoom layer gets the same rectangle as the video.
    e->setPosition(-kMovieW / 2, isWide_ ? kWideVideoY : 0);
    e->setWidth(kMovieW);
    e->setHeight(isWide_ ? kWideVideoH : kMovieH);
  }
  movie->setWidth(kMovieW);
  movie->setHeight(kMovieH);

  // Undoes the centred root of changeLandscape: the root returns to its fitted x, and the movie
  // and background to 540, the middle of the canvas.
  root_.setX(orgMainXPos_);
  movie->setX(kMovieX);
  back->setX(kMovieX);
  back->setWidth(orgMaxWidth_);
  cover->setAlpha(0);
  cover->setVisible(false);
}

void ScreenLayout::changeLandscape() {
  if (hooks_.scrollCommentsToEnd) hooks_.scrollCommentsToEnd();
  // The hooks run before the elements are looked up, so the panels close and the zoom resets even
  // when the layout itself can't be done.
  if (hooks_.resetZoom) hooks_.resetZoom();
  if (hooks_.panels.close)
    for (std::string_view panel : CHAT_PANEL_ORDER) hooks_.panels.close(panel);
  Element *movie = chat("movie_mc"), *video = chat("movie_mc.video_mc"), *zoom = chat("movie_mc.zoom_mc"),
          *zoomCur = chat("movie_mc.zoomCur"), *logo = chat("movie_mc.logo_mc"), *back = chat("back_mc"),
          *cover = chat("fullCover_mc");
  if (!movie || !video || !zoom || !zoomCur || !logo || !back || !cover) return;

  for (const char* name : kPortraitOnly) show(chat(name), false);
  movie->setY(0);
  zoomCur->gotoAndStop(1);
  const double stageW = stage_.width() / root_.scaleX();
  if (isWide_) {
    // A stage 1920 units wide gives h = 9 x 1920 / 16 = 1080, with x from -960 to 960 around the
    // centred root.
    const double w = stageW, h = 9 * w / 16;
    for (Element* e : {video, zoom}) {
      e->setScaleY(1);
      e->setPosition(-w / 2, 0);
      e->setWidth(w);
      e->setHeight(h);
    }
    logo->setPosition(w / 2 - 270, 20);
    zoomCur->setPosition(-w / 2, 50);
  } else {
    video->setY(0);
    zoom->setY(0);
    const double h = stage_.height() / root_.scaleY();
    // The height leads here: 1080 units give a width of 1440, which on a 1920 unit stage leaves
    // 240 on either side for back_mc to fill.
    movie->setHeight(h);
    movie->setWidth(h * 4 / 3);
    logo->setY(20);
  }
  // Read only after the resizing above, since setting width and height is what gives the video its
  // landscape scale.
  if (hooks_.initZoomBase) hooks_.initZoomBase(video->scaleX(), video->scaleY(), video->y());

  // With the root's x at the middle of the stage, x = 0 in the chat screen is the centre and -w /
  // 2 the left edge. changePortrait has to move it back.
  root_.setX(stage_.width() / 2.0);
  movie->setX(0);
  cover->setVisible(true);
  cover->setAlpha(1);
  back->setX(0);
  back->setWidth(stageW);
  // Once the picture has its landscape size, so that his own view can be kept on the screen.
  if (hooks_.twoShotEstablished && hooks_.twoShotEstablished() && hooks_.rotateOwnVideo) hooks_.rotateOwnVideo(false);
}

}  // namespace app
