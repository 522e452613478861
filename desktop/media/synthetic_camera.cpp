/*
 * Draws test pictures on the pipeline worker's tick and feeds them in as camera frames. The
 * capture calls and the pipeline's callback lead to updateTicking, which keeps the tick going only
 * while pictures are wanted.
 */
#include "desktop/media/synthetic_camera.h"

#include <chrono>
#include <cmath>

#include "desktop/media/frame_stamp.h"
#include "desktop/media/test_picture.h"

namespace desk::media {

SyntheticCamera::SyntheticCamera(rt::EventLoop& loop, std::string name, rt::media::CameraPosition position,
                                 std::uint32_t markerColour)
    : Camera(name, position), markerColour_(markerColour), pipeline_(loop, name, [this] { updateTicking(); }) {}

// draw uses this object's members, so the tick ends before they are destroyed.
SyntheticCamera::~SyntheticCamera() { pipeline_.worker().stopTicking(); }

void SyntheticCamera::startCapture(TagHandler handler) {
  pipeline_.startCapture(std::move(handler));
  updateTicking();
}

void SyntheticCamera::stopCapture() {
  pipeline_.stopCapture();
  updateTicking();
}

void SyntheticCamera::settingsChanged() {
  // Rounded to whole milliseconds, so 30 fps gives a period of 33 ms.
  pipeline_.worker().setPeriod(std::chrono::milliseconds(std::lround(1000 / mode().fps)));
}

void SyntheticCamera::updateTicking() {
  const bool wanted = pipeline_.wanted();
  // Repeated calls without a change do not restart the tick.
  if (wanted == ticking_) return;
  ticking_ = wanted;
  if (wanted)
    pipeline_.worker().startTicking(std::chrono::milliseconds(std::lround(1000 / mode().fps)), [this] { draw(); });
  else
    pipeline_.worker().stopTicking();
}

void SyntheticCamera::draw() {
  const auto mode = this->mode();
  // Read once, so the picture and its stamp carry the same time.
  const std::int64_t wallMs = wallClockMs();
  auto picture = std::make_shared<rt::display::Image>(drawTestPicture(mode.width, mode.height, wallMs, markerColour_));
  drawFrameStamp(*picture, wallMs);
  pipeline_.feed(std::move(picture), mode, quality());
}

}  // namespace desk::media
