#pragma once
// Where the RTMP streams meet the media layer: a sink for the tags of a played stream,
// and sources (camera, microphone) whose tags a published stream sends.

#include <functional>

#include "runtime/net/rtmp/flv_tag.h"

namespace rt::rtmp {

class MediaSink {
 public:
  virtual ~MediaSink() = default;
  // Audio, video and script tags in arrival order. The payload view is valid only
  // during the call. Must not destroy the stream or its connection.
  virtual void onMediaTag(const FlvTag& tag) = 0;
  // Playback volume, 0 (silent) to 1.
  virtual void setVolume(double) {}
};

class MediaSource {
 public:
  using TagHandler = std::function<void(const FlvTag& tag)>;
  virtual ~MediaSource() = default;
  // Starts delivering tags to `handler` (on the event loop) until stopCapture().
  virtual void startCapture(TagHandler handler) = 0;
  virtual void stopCapture() = 0;
};

}  // namespace rt::rtmp
