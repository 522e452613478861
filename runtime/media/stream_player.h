#pragma once
// The decoding side of a played stream: takes its tags (NetStream::setMediaSink), shows
// its pictures through a FrameSource (VideoSurface::attach) and plays its sound at the
// stream's volume. Bad tags are refused and counted, never fatal.

#include <cstddef>
#include <cstdint>

#include "runtime/display/video_surface.h"
#include "runtime/net/rtmp/media.h"

namespace rt::media {

struct PlaybackCounts {
  std::size_t videoFramesReceived = 0;  // coded pictures that came in the stream
  std::size_t videoFrames = 0;   // decoded pictures
  std::size_t audioFrames = 0;   // decoded sound frames
  std::size_t refusedTags = 0;   // tags that could not be read or decoded
  // Pictures shown at their time, and decoded ones whose time passed before their turn.
  std::size_t picturesShown = 0;
  std::size_t picturesDropped = 0;
  // Shown while sound was heard, and the largest distance then between a picture's time
  // and the sound's.
  std::size_t picturesWithSound = 0;
  std::int64_t worstSoundOffsetMs = 0;
  // Decoded sound: samples per channel, and the rate and channels of the latest.
  std::size_t audioSamples = 0;
  int audioSampleRate = 0;
  int audioChannels = 0;
  // Samples per channel handed to the speaker.
  std::size_t samplesToSpeaker = 0;
  // The most frames ever waiting for the decoder when one came: a backlog shows here.
  std::size_t longestDecodeQueue = 0;
};

class StreamPlayer : public rt::rtmp::MediaSink, public rt::display::FrameSource {
 public:
  virtual double volume() const = 0;
  virtual PlaybackCounts counts() const = 0;
};

}  // namespace rt::media
