/*
 * Builds a fixed set of media devices around one event loop: the cameras and the microphone live
 * as long as the set, while each stream player is made on request and owned by its caller.
 */
#include "desktop/media/synthetic_media_devices.h"

#include "desktop/media/ffmpeg_stream_player.h"

namespace desk::media {

SyntheticMediaDevices::SyntheticMediaDevices(rt::EventLoop& loop) : loop_(loop), microphone_(loop, "Synthetic tone") {
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop, "Synthetic front camera", rt::media::CameraPosition::Front, 0xffff3388));
  cameras_.push_back(std::make_unique<SyntheticCamera>(loop, "Synthetic back camera", rt::media::CameraPosition::Back, 0xff33ddff));
}

// The pointers stay owned by cameras_, so they must not be used after this object is gone.
std::vector<rt::media::Camera*> SyntheticMediaDevices::cameras() {
  std::vector<rt::media::Camera*> list;
  for (auto& c : cameras_) list.push_back(c.get());
  return list;
}

std::unique_ptr<rt::media::StreamPlayer> SyntheticMediaDevices::createStreamPlayer() {
  return std::make_unique<FfmpegStreamPlayer>(loop_, AudioOutput::openDefault());
}

}  // namespace desk::media
