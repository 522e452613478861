/*
 * Shows the stage in a main window fitted around the scaled phone screen, and turns menu actions
 * into key presses, rotations and screenshots. The way the device is held is kept apart from the
 * shape on the screen: a rotation changes the first, and the stage's policy then decides whether
 * the second follows. A policy change reported by the stage runs the same check, so both paths
 * meet in one method that swaps the view's size and refits the window.
 */
#include "desktop/shell/phone_window.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>

namespace desk {

using rt::display::Orientation;

double PhoneWindow::zoomToFit(QSize stagePixels) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Headless, no monitor limits the window: show the phone's pixels one to one.
  if (!screen || stagePixels.isEmpty() || QGuiApplication::platformName() == QStringLiteral("offscreen")) return 1.0;
  // Leave room for the window's frame, menu and status bar.
  const QSize room = screen->availableGeometry().size() - QSize(40, 140);
  // The tighter side decides: a 1080 x 1920 phone with 1880 x 900 of room gives min(1.74, 0.47),
  // so about 0.47.
  const double z = std::min(static_cast<double>(room.width()) / stagePixels.width(),
                            static_cast<double>(room.height()) / stagePixels.height());
  // The phone is not enlarged on a big monitor, and the floor keeps the zoom positive when little
  // or no room is left.
  return std::clamp(z, 0.1, 1.0);
}

PhoneWindow::PhoneWindow(rt::display::Stage& stage, Renderer& renderer, double zoom) : stage_(stage) {
  setWindowTitle(QStringLiteral("Lumo"));
  view_ = new StageView(stage, renderer, zoom, this);
  setCentralWidget(view_);
  device_ = stage.orientation();

  QMenu* device = menuBar()->addMenu(QStringLiteral("&Device"));
  device->addAction(QStringLiteral("&Rotate"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] {
    // Toggles from how the device is held, not from the shape shown, so a turn the app refused is
    // taken back by the next Ctrl+R.
    rotate(device_ == Orientation::Portrait ? Orientation::Landscape : Orientation::Portrait);
  });
  device->addAction(QStringLiteral("&Back key"), QKeySequence(Qt::Key_Escape),
                    [this] { stage_.keyDown(rt::display::Key::Back); });
  device->addAction(QStringLiteral("&Menu key"), QKeySequence(Qt::Key_F2),
                    [this] { stage_.keyDown(rt::display::Key::Menu); });
  device->addSeparator();
  device->addAction(QStringLiteral("Save &screenshot"), QKeySequence(Qt::CTRL | Qt::Key_S), [this] {
    const QString path = QStringLiteral("screenshot-%1.png").arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss"));
    statusBar()->showMessage(saveScreenshot(path) ? QStringLiteral("saved ") + path : QStringLiteral("could not save ") + path,
                             5000);
  });
  statusBar()->showMessage(QStringLiteral("Esc: back key   F2: menu key   Ctrl+R: rotate"));

  // A device already held sideways turns the screen as soon as a new policy permits it, without
  // another rotation.
  stage_.onPolicyChanged = [this] { applyOrientation(); };
  // The desktop has no on-screen keyboard: the status bar says when the phone would show one.
  stage_.root().listen(rt::display::EventType::SoftKeyboardOpen, "PhoneWindow.keyboard", [this](auto&) {
    statusBar()->showMessage(QStringLiteral("on-screen keyboard open: type on this keyboard, Esc closes it"));
  });
  stage_.root().listen(rt::display::EventType::SoftKeyboardClose, "PhoneWindow.keyboard",
                       [this](auto&) { statusBar()->clearMessage(); });
  fitWindowTo({stage.width(), stage.height()});
}

void PhoneWindow::rotate(Orientation device) {
  // Stored before the check, which reads it, and kept even when the policy refuses the turn.
  device_ = device;
  applyOrientation();
  if (stage_.orientationFor(device_) != device_)
    statusBar()->showMessage(QStringLiteral("the app keeps its orientation"), 3000);
}

void PhoneWindow::applyOrientation() {
  const QSize now = view_->stageSize();
  // The shape is read from the view's current size; a square screen counts as portrait.
  const auto shown = now.width() > now.height() ? Orientation::Landscape : Orientation::Portrait;
  if (stage_.orientationFor(device_) == shown) return;
  const QSize turned = now.transposed();
  view_->setStageSize(turned);
  fitWindowTo(turned);
}

void PhoneWindow::fitWindowTo(QSize stagePixels) {
  // Before the window is shown its widgets are not laid out, so the bars' size hints stand in for
  // the measured difference between window and view.
  const QSize chrome = isVisible() ? size() - view_->size()
                                   : QSize(0, menuBar()->sizeHint().height() + statusBar()->sizeHint().height());
  resize(view_->widgetSizeFor(stagePixels) + chrome);
}

void PhoneWindow::setScreenSize(QSize stagePixels) {
  view_->setStageSize(stagePixels);
  fitWindowTo(stagePixels);
}

bool PhoneWindow::saveScreenshot(const QString& path) { return view_->screenshot().save(path, "PNG"); }

}  // namespace desk
