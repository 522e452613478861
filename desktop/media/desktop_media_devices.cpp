#include "desktop/media/desktop_media_devices.h"

#include <QMediaDevices>

#include "desktop/media/ffmpeg_stream_player.h"
#include "desktop/media/qt_microphone.h"
#include "desktop/media/synthetic_microphone.h"

namespace desk::media {

DesktopMediaDevices::DesktopMediaDevices(rt::EventLoop& loop) : loop_(loop) {
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop, "Synthetic front camera", rt::media::CameraPosition::Front, 0xffff3388));
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop, "Synthetic back camera", rt::media::CameraPosition::Back, 0xff33ddff));
  const QAudioDevice input = QMediaDevices::defaultAudioInput();
  if (input.isNull()) microphone_ = std::make_unique<SyntheticMicrophone>(loop, "Synthetic tone");
  else microphone_ = std::make_unique<QtMicrophone>(loop, input);
}

std::vector<rt::media::Camera*> DesktopMediaDevices::cameras() {
  std::vector<rt::media::Camera*> list;
  for (auto& c : cameras_) list.push_back(c.get());
  return list;
}

std::unique_ptr<rt::media::StreamPlayer> DesktopMediaDevices::createStreamPlayer() {
  return std::make_unique<FfmpegStreamPlayer>(
      loop_, [](int sampleRate, int channels) { return AudioOutput::openDefault(sampleRate, channels); });
}

}  // namespace desk::media
