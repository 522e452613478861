#pragma once
// A real camera through Qt Multimedia: its pictures, cut to the capture mode's shape and
// size on the camera's worker and at most at the mode's rate, go to the preview and, while
// a stream publishes it, to H.264 (CameraPipeline). The device runs only while something
// wants its pictures. Create it on the loop's thread with a Qt application running.

#include <QCamera>
#include <QCameraDevice>
#include <QImage>
#include <QMediaCaptureSession>
#include <QVideoSink>

#include <chrono>
#include <memory>

#include "desktop/media/camera_pipeline.h"
#include "runtime/core/event_loop.h"
#include "runtime/media/camera.h"

namespace desk::media {

// The middle of a camera's picture at the shape of width x height, scaled to that size
// (premultiplied ARGB); null for an empty picture.
std::shared_ptr<rt::display::Image> cutToMode(const QImage& frame, int width, int height);

class QtCamera final : public rt::media::Camera {
 public:
  QtCamera(rt::EventLoop& loop, const QCameraDevice& device);
  ~QtCamera() override;

  void startCapture(TagHandler handler) override;
  void stopCapture() override;
  std::shared_ptr<rt::display::FrameSource> preview() override { return pipeline_.preview(); }

 private:
  void updateRunning();
  void frameArrived(const QVideoFrame& frame);

  QMediaCaptureSession session_;
  QVideoSink sink_;
  std::unique_ptr<QCamera> camera_;
  std::chrono::steady_clock::time_point lastFrame_{};
  CameraPipeline pipeline_;  // last: its worker ends first
};

}  // namespace desk::media
