#pragma once
// H.264 for a published stream, on libx264 through libavcodec: baseline profile, 4:2:0,
// no B-frames (composition time 0, nothing held back), a key frame at least every 2 s so
// a late player starts quickly. Quality 1-100 maps to a constant rate factor,
// crf = 45 - 0.3 * quality (75 -> 22.5, 90 -> 18, 95 -> 16.5); quality 0 lets the
// bandwidth govern (average bit rate) or, with no bandwidth either, x264's default crf 23.
// A bandwidth above 0 also caps the rate (VBV) in bytes per second. Not thread-safe: one
// worker thread uses it.

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/display/image.h"
#include "runtime/net/rtmp/flv_tag.h"

struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace desk::media {

struct VideoEncoderSettings {
  int width = 320;
  int height = 240;
  double fps = 8;
  int quality = 75;   // 0-100
  int bandwidth = 0;  // bytes per second, 0: no cap

  bool operator==(const VideoEncoderSettings&) const = default;
};

// The constant rate factor for a picture quality, or a negative value when the bandwidth governs.
double crfForQuality(int quality);

class H264Encoder {
 public:
  static rt::Result<std::unique_ptr<H264Encoder>> open(const VideoEncoderSettings& settings);
  ~H264Encoder();

  const VideoEncoderSettings& settings() const { return settings_; }
  // Encodes a picture of any size (scaled to the settings' size) taken at `timestampMs`.
  // The first call returns the sequence header first.
  rt::Result<std::vector<rt::rtmp::OwnedFlvTag>> encode(const rt::display::Image& picture, std::uint32_t timestampMs);

 private:
  explicit H264Encoder(const VideoEncoderSettings& settings) : settings_(settings) {}
  rt::Status start();

  VideoEncoderSettings settings_;
  AVCodecContext* context_ = nullptr;
  AVFrame* frame_ = nullptr;
  AVPacket* packet_ = nullptr;
  SwsContext* scaler_ = nullptr;
  bool headerSent_ = false;
  std::int64_t lastPts_ = -1;
};

}  // namespace desk::media
