#include "app/view/screen_layout.h"

namespace app {
namespace {

constexpr const char* kPortraitListener = "ScreenLayout.fixPortraitOnLogout";

}  // namespace

ScreenLayout::~ScreenLayout() { stage_.root().unlisten(rt::display::EventType::Resize, kPortraitListener); }

void ScreenLayout::resizeTop() {
  const int w = stage_.width();
  const int h = stage_.height();
  if (w <= 0 || h <= 0) return;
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
  stage_.root().listen(rt::display::EventType::Resize, kPortraitListener, [this](auto&) { onPortraitResize(); });
  stage_.setAutoOrients(false);
  stage_.setAspectRatio(rt::display::AspectRatio::Portrait);
}

void ScreenLayout::onPortraitResize() {
  stage_.root().unlisten(rt::display::EventType::Resize, kPortraitListener);
  stage_.setAspectRatio(rt::display::AspectRatio::Any);
  if (root_.currentFrame() == 1) resizeTop();
}

rt::display::Rect ScreenLayout::getFullScreenRectangle() const {
  return {0, 0, static_cast<double>(stage_.width()), static_cast<double>(stage_.height())};
}

}  // namespace app
