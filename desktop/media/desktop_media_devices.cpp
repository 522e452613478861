/*
 * Hands out the machine's capture devices and makes stream players, putting synthetic sources in
 * where Qt finds none. The microphone is chosen once, in the constructor, while the cameras wait
 * for the first request. This object owns them all and callers get raw pointers, which stay valid
 * until it is destroyed; a stream player belongs to its caller.
 */
#include "desktop/media/desktop_media_devices.h"

#include <QMediaDevices>

#include "desktop/media/ffmpeg_stream_player.h"
#include "desktop/media/qt_camera.h"
#include "desktop/media/qt_microphone.h"
#include "desktop/media/synthetic_microphone.h"
#include "runtime/core/debug_output.h"

namespace desk::media {

DesktopMediaDevices::DesktopMediaDevices(rt::EventLoop& loop) : loop_(loop) {
  const QAudioDevice input = QMediaDevices::defaultAudioInput();
  if (input.isNull()) microphone_ = std::make_unique<SyntheticMicrophone>(loop, "Synthetic tone");
  else microphone_ = std::make_unique<QtMicrophone>(loop, input);
}

// Looked for at the first use, so a run that never needs a camera never starts the
// system's search for them.
void DesktopMediaDevices::findCameras() {
  // Once filled, the list is never changed, so pointers given out earlier hold and a camera
  // plugged in later is not noticed.
  if (!cameras_.empty()) return;
  for (const QCameraDevice& device : QMediaDevices::videoInputs()) cameras_.push_back(std::make_unique<QtCamera>(loop_, device));
  if (!cameras_.empty()) return rt::debugOut("cameras: " + std::to_string(cameras_.size()) + " of the machine");
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop_, "Synthetic front camera", rt::media::CameraPosition::Front, 0xffff3388));
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop_, "Synthetic back camera", rt::media::CameraPosition::Back, 0xff33ddff));
}

rt::media::Camera* DesktopMediaDevices::defaultCamera() {
  findCameras();
  // The list has an entry here: findCameras() adds two synthetic cameras when Qt reports none.
  return cameras_.front().get();
}

std::vector<rt::media::Camera*> DesktopMediaDevices::cameras() {
  findCameras();
  std::vector<rt::media::Camera*> list;
  for (auto& c : cameras_) list.push_back(c.get());
  return list;
}

std::unique_ptr<rt::media::StreamPlayer> DesktopMediaDevices::createStreamPlayer() {
  return std::make_unique<FfmpegStreamPlayer>(
      loop_, [](int sampleRate, int channels) { return AudioOutput::openDefault(sampleRate, channels); });
}

}  // namespace desk::media
