/*
 * Turns the frames of a Qt capture session into images of the capture mode's size and feeds them
 * to the pipeline. The sink calls frameArrived, which drops a frame or converts it at once and
 * leaves the scaling to the pipeline's worker. Starting, stopping and the pipeline's own callback
 * lead to updateRunning, which matches the device to what the pipeline wants.
 */
#include "desktop/media/qt_camera.h"

#include <QImage>

#include <cstring>

#include "runtime/core/debug_output.h"

namespace desk::media {
namespace {

rt::media::CameraPosition positionOf(const QCameraDevice& device) {
  switch (device.position()) {
    case QCameraDevice::FrontFace: return rt::media::CameraPosition::Front;
    case QCameraDevice::BackFace: return rt::media::CameraPosition::Back;
    default: return rt::media::CameraPosition::Unknown;
  }
}

}  // namespace

// Scales until both sides cover the target, then trims the overhang equally from both ends. A
// 640x480 frame for a 320x180 mode becomes 320x240, and the cut starts at row (240 - 180) / 2 =
// 30.
std::shared_ptr<rt::display::Image> cutToMode(const QImage& frame, int width, int height) {
  if (frame.isNull() || width <= 0 || height <= 0) return nullptr;
  QImage picture = frame.scaled(width, height, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
  picture = picture.copy((picture.width() - width) / 2, (picture.height() - height) / 2, width, height)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
  auto image = std::make_shared<rt::display::Image>();
  image->width = width;
  image->height = height;
  image->pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  // Copied by row because a QImage finds its rows by its own stride, while the target is packed.
  for (int y = 0; y < height; ++y)
    std::memcpy(image->pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), picture.constScanLine(y),
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  return image;
}

QtCamera::QtCamera(rt::EventLoop& loop, const QCameraDevice& device)
    : Camera(device.description().toStdString(), positionOf(device)),
      camera_(std::make_unique<QCamera>(device)),
      pipeline_(loop, name(), [this] { updateRunning(); }) {
  session_.setCamera(camera_.get());
  session_.setVideoSink(&sink_);
  QObject::connect(&sink_, &QVideoSink::videoFrameChanged, &sink_, [this](const QVideoFrame& f) { frameArrived(f); });
  QObject::connect(camera_.get(), &QCamera::errorOccurred, camera_.get(),
                   [this](QCamera::Error, const QString& why) { rt::debugOut("camera " + name() + ": " + why.toStdString()); });
}

QtCamera::~QtCamera() {
  // Disconnected before the stop, so a late frame cannot call into an object being destroyed.
  QObject::disconnect(&sink_, nullptr, nullptr, nullptr);
  camera_->stop();
}

void QtCamera::startCapture(TagHandler handler) {
  pipeline_.startCapture(std::move(handler));
  updateRunning();
}

void QtCamera::stopCapture() {
  pipeline_.stopCapture();
  updateRunning();
}

void QtCamera::updateRunning() {
  if (pipeline_.wanted() == camera_->isActive()) return;
  if (pipeline_.wanted()) camera_->start();
  else camera_->stop();
}

void QtCamera::frameArrived(const QVideoFrame& frame) {
  const auto mode = this->mode();
  const auto now = std::chrono::steady_clock::now();
  // At most the mode's rate, and never a queue of pictures the worker cannot keep up with.
  if (now - lastFrame_ < std::chrono::duration<double>(1 / mode.fps) || pipeline_.worker().backlog() > 1) return;
  // Only an accepted frame moves the mark. At 20 fps the gap must reach 50 ms, so of frames 33 ms
  // apart every second one passes.
  lastFrame_ = now;
  // Read here, on the application's thread, which Qt's conversion of a frame needs.
  pipeline_.worker().post([this, picture = frame.toImage(), mode, quality = this->quality()] {
    if (auto cut = cutToMode(picture, mode.width, mode.height)) pipeline_.feed(std::move(cut), mode, quality);
  });
}

}  // namespace desk::media
