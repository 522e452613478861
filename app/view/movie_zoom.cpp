/*
 * Turns presses on the zoom layer into zoom levels and panning of the picture. A press puts move
 * and release listeners on the stage root, a release close to the press advances nowSize_, and the
 * timer then brings the scale towards that level's limit. step reads the current scale from the
 * picture itself, so a level changed in the middle of a run continues from where the picture
 * stands.
 */
#include "app/view/movie_zoom.h"

#include <algorithm>
#include <cmath>

#include "runtime/display/stage.h"

namespace app {
namespace {

using rt::display::Element;
using rt::display::EventType;

constexpr const char* kKey = "MovieZoom";
// The picture's portrait place: 16:9 letterboxed at y 202.5 with scale (1, 0.75).
constexpr double kWideScaleY = 0.75, kWideY = 202.5, kHomeX = -540, kResetY = 409;

Element& at(Element& root, const char* path) { return *root.find(path); }

}  // namespace

MovieZoom::MovieZoom(rt::EventLoop& loop, Element& root, std::function<bool()> isWide)
    : root_(root),
      video_(at(root, "view_mc.movie_mc.video_mc")),
      zoom_(at(root, "view_mc.movie_mc.zoom_mc")),
      zoomCur_(at(root, "view_mc.movie_mc.zoomCur")),
      header_(at(root, "view_mc.header_mc")),
      isWide_(std::move(isWide)),
      timer_(loop, STEP_MS) {
  timer_.onTick = [this] { step(); };
}

MovieZoom::~MovieZoom() {
  timer_.stop();
  // The listeners capture `this`, so they must be gone before the object is.
  removeZoomListener();
}

void MovieZoom::initialize() {
  video_.setMask(&zoom_);
  nowSize_ = SIZE_S;
  zoom_.listen(EventType::PointerDown, kKey, [this](rt::display::Event& e) { press(e); });
}

void MovieZoom::initScale(double scaleX, double scaleY, double y) {
  orgScaleX_ = scaleX;
  orgScaleY_ = scaleY;
  orgY_ = y;
}

void MovieZoom::removeZoomListener() {
  stopDragging();
  zoom_.unlisten(EventType::PointerDown, kKey);
}

bool MovieZoom::portrait() const { return header_.visible(); }

void MovieZoom::press(rt::display::Event& e) {
  auto* stage = root_.stage();
  if (!stage) return;
  // Clears what an earlier press without a release left behind, so the stage listeners are not
  // added on top of old ones.
  stopDragging();
  pressedAt_ = root_.globalToLocal(e.stagePoint);
  // At level S dragFrom_ stays empty: the move listener then pans nothing, but the release can
  // still count as a tap.
  if (nowSize_ != SIZE_S) dragFrom_ = rt::display::Point{video_.x(), video_.y()};
  listeningStage_ = &stage->root();
  listeningStage_->listen(EventType::PointerMove, kKey, [this](rt::display::Event& ev) {
    if (!dragFrom_ || !pressedAt_ || !video_.parent()) return;
    // Follow the finger in the picture's parent's coordinates.
    const auto parent = video_.parent();
    const auto now = parent->globalToLocal(ev.stagePoint);
    // The press point is converted again at each move, so both points are in the same space. A
    // picture pressed at (-540, 0) with a finger travel of (20, -10) goes to (-520, -10).
    const auto then = parent->globalToLocal(root_.localToGlobal(*pressedAt_));
    video_.setPosition(dragFrom_->x + now.x - then.x, dragFrom_->y + now.y - then.y);
  });
  listeningStage_->listen(EventType::PointerUp, kKey, [this](rt::display::Event& ev) { release(ev); });
}

void MovieZoom::release(rt::display::Event& e) {
  // Copied first, because stopDragging empties pressedAt_.
  const auto from = pressedAt_;
  stopDragging();
  if (!from) return;
  const auto p = root_.globalToLocal(e.stagePoint);
  if (std::abs(p.x - from->x) <= TAP_SLOP && std::abs(p.y - from->y) <= TAP_SLOP) changeSize();
}

void MovieZoom::stopDragging() {
  pressedAt_.reset();
  dragFrom_.reset();
  if (!listeningStage_) return;
  listeningStage_->unlisten(EventType::PointerMove, kKey);
  listeningStage_->unlisten(EventType::PointerUp, kKey);
  listeningStage_ = nullptr;
}

void MovieZoom::changeSize() {
  if (nowSize_ == SIZE_S) {
    nowSize_ = SIZE_M;
    timer_.start();
  } else if (nowSize_ == SIZE_M) {
    nowSize_ = SIZE_L;
    timer_.start();
  } else {
    nowSize_ = SIZE_S;
    // A 16:9 picture returns in one go. A timer still running from the growth finds the scale at
    // its floor on the next tick and stops.
    if (isWide_()) {
      if (portrait()) {
        video_.setScaleX(1);
        video_.setScaleY(kWideScaleY);
        video_.setY(kWideY);
      } else {
        video_.setScaleX(orgScaleX_);
        video_.setScaleY(orgScaleY_);
        video_.setY(orgY_);
      }
      video_.setX(-video_.width() / 2);
    } else {
      timer_.start();
      video_.setX(kHomeX);
      video_.setY(0);
    }
  }
  zoomCur_.gotoAndStop(nowSize_);
}

void MovieZoom::step() {
  const double sx = video_.scaleX(), sy = video_.scaleY();
  if (nowSize_ != SIZE_S) {
    const double limit = baseX() + (nowSize_ == SIZE_M ? 0.5 : 1.0);
    // Tested before the step, so growth ends at the first tick that finds the scale over the
    // limit: with base 1, over 1.5 for M and over 2 for L.
    if (sx > limit) return timer_.stop();
    video_.setScaleX(sx + GROW_STEP);
    video_.setScaleY(sy + GROW_STEP);
    return;
  }
  if (isWide_()) {
    // Down to the layout's own scale, never below it (nor above the picture's).
    const double floorX = std::min(sx, baseX());
    const double floorY = std::min(sy, portrait() ? kWideScaleY : orgScaleY_);
    if (sx <= floorX) return timer_.stop();
    // With a floor of 1.2, a scale of 1.25 would step to 1.15, so max holds it at 1.2.
    video_.setScaleX(std::max(sx - SHRINK_STEP, floorX));
    video_.setScaleY(std::max(sy - SHRINK_STEP, floorY));
    return;
  }
  if (sx <= 1) return timer_.stop();
  // Lands exactly on 1: from 1.05 a full step would give 0.95.
  if (sx - SHRINK_STEP < 1) {
    video_.setScaleX(1);
    video_.setScaleY(1);
  } else {
    video_.setScaleX(sx - SHRINK_STEP);
    video_.setScaleY(sy - SHRINK_STEP);
  }
}

void MovieZoom::resetZoom() {
  stopDragging();
  // With the level back at S, a timer that is still running takes the shrinking branch of step and
  // does not grow the picture again.
  nowSize_ = SIZE_S;
  const bool wide = isWide_();
  video_.setScaleX(1);
  video_.setScaleY(wide ? kWideScaleY : 1);
  video_.setY(wide ? kWideY : kResetY);
  video_.setX(kHomeX);
}

}  // namespace app
