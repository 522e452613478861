#pragma once
// The desktop's phone: a window shaped like the phone's screen (scaled to fit the monitor,
// resizable), with the device's keys and its rotation in a menu. Rotating follows the
// orientation policy of the stage, as the phone would.

#include <QMainWindow>
#include <QString>

#include "desktop/shell/stage_view.h"

namespace desk {

class PhoneWindow final : public QMainWindow {
 public:
  PhoneWindow(rt::display::Stage& stage, Renderer& renderer, double zoom);

  StageView& view() { return *view_; }
  rt::display::Orientation deviceOrientation() const { return device_; }
  // Turns the device; the screen turns with it when the stage's policy lets it.
  void rotate(rt::display::Orientation device);
  // Gives the phone a screen of another size (as a different phone would have).
  void setScreenSize(QSize stagePixels);
  // Writes the screen to `path` (PNG); returns whether it was written.
  bool saveScreenshot(const QString& path);

  // The zoom at which a phone screen of `stagePixels` fits the monitor.
  static double zoomToFit(QSize stagePixels);

 private:
  void applyOrientation();
  void fitWindowTo(QSize stagePixels);

  rt::display::Stage& stage_;
  StageView* view_;
  rt::display::Orientation device_ = rt::display::Orientation::Portrait;
};

}  // namespace desk
