#pragma once
// H.264 of a played stream, through libavcodec: takes the sequence header's configuration
// and the NAL units of each frame (already checked by the tag parser) with its presentation
// time, and gives pictures in the display's pixel layout in presentation order (B-frames
// reordered). A sequence header with other parameter sets (a new size) reopens the decoder.
// Pictures above 1920 x 1088 are refused. Not thread-safe: one worker thread uses it.

#include <cstdint>
#include <memory>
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

struct DecodedPicture {
  rt::display::Image image;
  std::int64_t timeMs = 0;  // presentation time on the stream's clock
};

class H264Decoder {
 public:
  static rt::Result<std::unique_ptr<H264Decoder>> open();
  ~H264Decoder();

  // A sequence header: its parameter sets go before the next key frame. New ones reopen the
  // decoder; the pictures it still held of the old sequence are given back first.
  std::vector<DecodedPicture> configure(const rt::media::AvcConfig& config);
  // One frame's units and presentation time; the pictures that are ready. Frames before the
  // first sequence header are refused, frames before the first key frame are skipped.
  rt::Result<std::vector<DecodedPicture>> decode(const std::vector<std::string_view>& units, bool keyFrame,
                                                 std::int64_t presentationMs = 0);

 private:
  H264Decoder() = default;
  rt::Status openContext();
  rt::Status takePictures(std::vector<DecodedPicture>& out);

  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  std::string parameterSets_;  // Annex B SPS and PPS of the latest header
  bool configured_ = false;
  bool seenKeyFrame_ = false;
};

}  // namespace desk::media
