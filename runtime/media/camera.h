#pragma once
// A camera as the app sees it: a name and position, a capture mode (size and rate), a
// picture quality with an optional bandwidth cap, a local preview for a VideoSurface, and
// encoded video tags for a published stream (NetStream::attachCamera).

#include <memory>
#include <mutex>
#include <string>

#include "runtime/display/video_surface.h"
#include "runtime/net/rtmp/media.h"

namespace rt::media {

enum class CameraPosition { Unknown, Front, Back };

struct CaptureMode {
  int width = 160;
  int height = 120;
  double fps = 15;
  bool favorArea = true;  // keep the size and let the rate drop (true) or the other way round
};

struct CameraQuality {
  int bandwidth = 16384;  // bytes per second; 0: no cap, the quality governs
  int quality = 0;        // 0-100; 0: whatever the bandwidth allows
};

class Camera : public rt::rtmp::MediaSource {
 public:
  Camera(std::string name, CameraPosition position) : name_(std::move(name)), position_(position) {}

  const std::string& name() const { return name_; }
  CameraPosition position() const { return position_; }

  // Sizes are clamped to 16-1920 x 16-1080 and made even (the encoder needs 4:2:0
  // blocks); the rate to 1-60 frames per second. Applies from the next frame.
  void setMode(int width, int height, double fps, bool favorArea = true);
  void setQuality(int bandwidth, int quality);
  CaptureMode mode() const;
  CameraQuality quality() const;

  // The local picture of this camera. Frames flow while it has a listener or while the
  // camera is attached to a publishing stream.
  virtual std::shared_ptr<rt::display::FrameSource> preview() = 0;

 protected:
  // Mode or quality changed; called on the event loop after the new values are stored.
  virtual void settingsChanged() {}

 private:
  const std::string name_;
  const CameraPosition position_;
  mutable std::mutex mutex_;  // workers of the implementations read the settings
  CaptureMode mode_;
  CameraQuality quality_;
};

}  // namespace rt::media
