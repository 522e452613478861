#pragma once
// H.264 of a played stream, through libavcodec: takes the sequence header's configuration
// and the NAL units of each frame (already checked by the tag parser), gives pictures in
// the display's pixel layout. Pictures above 1920 x 1088 are refused. Not thread-safe:
// one worker thread uses it.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/display/image.h"
#include "runtime/media/avc_tag.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace desk::media {

class H264Decoder {
 public:
  static rt::Result<std::unique_ptr<H264Decoder>> open();
  ~H264Decoder();

  // A new sequence header: its parameter sets go before the next key frame.
  void configure(const rt::media::AvcConfig& config);
  // One frame's units; a picture when the decoder has one ready. Frames before the first
  // sequence header and key frame are refused.
  rt::Result<std::optional<rt::display::Image>> decode(const std::vector<std::string_view>& units, bool keyFrame);

 private:
  H264Decoder() = default;
  rt::Result<std::optional<rt::display::Image>> takePicture();

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  std::string parameterSets_;  // Annex B SPS and PPS of the latest header
  bool configured_ = false;
  bool seenKeyFrame_ = false;
};

}  // namespace desk::media
