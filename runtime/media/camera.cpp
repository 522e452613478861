/*
 * Stores a camera's mode and quality, brought into range, under one mutex, and hands out copies of
 * them. The setters call settingsChanged only after releasing the lock, so an override can call
 * mode() or quality() without a deadlock.
 */
#include "runtime/media/camera.h"

#include <algorithm>

namespace rt::media {
namespace {
// Clearing the lowest bit rounds down: 121 becomes 120. The limits passed in are even, so the
// result stays within them.
int evenWithin(int v, int low, int high) { return std::clamp(v, low, high) & ~1; }
}  // namespace

void Camera::setMode(int width, int height, double fps, bool favorArea) {
  {
    std::lock_guard lock(mutex_);
    mode_.width = evenWithin(width, 16, 1920);
    mode_.height = evenWithin(height, 16, 1080);
    mode_.fps = fps >= 1 ? std::min(fps, 60.0) : 1.0;  // also catches NaN
    mode_.favorArea = favorArea;
  }
  settingsChanged();
}

void Camera::setQuality(int bandwidth, int quality) {
  {
    std::lock_guard lock(mutex_);
    quality_.bandwidth = std::max(bandwidth, 0);
    quality_.quality = std::clamp(quality, 0, 100);
  }
  settingsChanged();
}

CaptureMode Camera::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

CameraQuality Camera::quality() const {
  std::lock_guard lock(mutex_);
  return quality_;
}

}  // namespace rt::media
