#pragma once
// The decoding side of a played stream: takes its tags (NetStream::setMediaSink), shows
// its pictures through a FrameSource (VideoSurface::attach) and plays its sound at the
// stream's volume. Bad tags are refused and counted, never fatal.

#include <cstddef>

#include "runtime/display/video_surface.h"
#include "runtime/net/rtmp/media.h"

namespace rt::media {

struct PlaybackCounts {
  std::size_t videoFrames = 0;   // decoded pictures
  std::size_t audioFrames = 0;   // decoded sound frames
  std::size_t refusedTags = 0;   // tags that could not be read or decoded
};

class StreamPlayer : public rt::rtmp::MediaSink, public rt::display::FrameSource {
 public:
  virtual double volume() const = 0;
  virtual PlaybackCounts counts() const = 0;
};

}  // namespace rt::media
