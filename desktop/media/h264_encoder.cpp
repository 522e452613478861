/*
 * Turns pictures into FLV video tags with libx264. start() configures the codec from the settings;
 * encode() then puts out the sequence header once, scales the picture into a reused YUV frame,
 * sends it and wraps each packet that comes back with frame data. Scaler, frame, packet and last
 * timestamp carry over between calls, so pictures must be given in stream order.
 */
#include "desktop/media/h264_encoder.h"

#include <cmath>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "desktop/media/ffmpeg_error.h"
#include "runtime/media/avc_tag.h"

namespace desk::media {
namespace {

// NAL unit types encode() sorts by: parameter sets go into the sequence header, and all three
// kinds are kept out of the frame tags.
constexpr int kSps = 7;
constexpr int kPps = 8;
constexpr int kAccessUnitDelimiter = 9;

// The units of an encoder's output, written as an Annex B stream or with 4-byte lengths.
rt::Result<std::vector<std::string_view>> unitsOf(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || (bytes[2] == 0 && bytes.size() > 3)))
    return rt::media::splitAnnexB(bytes);
  return rt::media::splitNalUnits(bytes, 4, 0);
}

}  // namespace

// Real factors run from 44.7 (quality 1) down to 15 (quality 100 and above), so a negative result
// cannot be mistaken for one.
double crfForQuality(int quality) { return quality <= 0 ? -1 : 45.0 - 0.3 * std::min(quality, 100); }

rt::Result<std::unique_ptr<H264Encoder>> H264Encoder::open(const VideoEncoderSettings& settings) {
  std::unique_ptr<H264Encoder> encoder(new H264Encoder(settings));
  if (auto s = encoder->start(); !s) return s.error();
  return encoder;
}

H264Encoder::~H264Encoder() {
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

rt::Status H264Encoder::start() {
  keepFfmpegQuiet();
  const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
  if (!codec) return rt::makeError("this FFmpeg has no libx264 encoder");
  context_ = avcodec_alloc_context3(codec);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (!context_ || !frame_ || !packet_) return rt::makeError("out of memory for the H.264 encoder");
  // Rounded to whole frames and at least 1: 7.5 becomes 8, 0.3 becomes 1. The frame rate and key
  // frame interval below must not be zero.
  const int fps = std::max(1, static_cast<int>(std::lround(settings_.fps)));
  context_->width = settings_.width;
  context_->height = settings_.height;
  context_->pix_fmt = AV_PIX_FMT_YUV420P;
  context_->time_base = AVRational{1, 1000};  // pts in stream milliseconds
  context_->framerate = AVRational{fps, 1};
  // Counted in frames, not time: 8 fps gives 16, which is 2 s when pictures arrive at that rate.
  context_->gop_size = 2 * fps;
  context_->max_b_frames = 0;
  context_->thread_count = 1;
  // Puts SPS and PPS into extradata when the codec opens; encode() builds the sequence header from
  // there.
  context_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  av_opt_set(context_->priv_data, "preset", "veryfast", 0);
  // Turns off lookahead, so a picture's packet can come out in the same call that sent it.
  av_opt_set(context_->priv_data, "tune", "zerolatency", 0);
  av_opt_set(context_->priv_data, "profile", "baseline", 0);
  const double crf = crfForQuality(settings_.quality);
  if (crf >= 0) av_opt_set_double(context_->priv_data, "crf", crf, 0);
  if (settings_.bandwidth > 0) {
    // Widened before multiplying: 300,000,000 bytes per second is 2.4 billion bits, more than an
    // int holds. The buffer size below is an int and is clamped for that reason; otherwise it
    // holds one second at the maximum rate.
    const std::int64_t bits = std::int64_t{settings_.bandwidth} * 8;
    if (crf < 0) context_->bit_rate = bits;
    context_->rc_max_rate = bits;
    context_->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(bits, INT32_MAX));
  }
  if (int rc = avcodec_open2(context_, codec, nullptr); rc < 0) return avError("cannot open the H.264 encoder", rc);
  frame_->format = AV_PIX_FMT_YUV420P;
  frame_->width = settings_.width;
  frame_->height = settings_.height;
  // The buffer is sized from the format, width and height, so these are set first.
  if (int rc = av_frame_get_buffer(frame_, 0); rc < 0) return avError("no picture buffer", rc);
  return {};
}

rt::Result<std::vector<rt::rtmp::OwnedFlvTag>> H264Encoder::encode(const rt::display::Image& picture,
                                                                     std::uint32_t timestampMs) {
  using rt::rtmp::OwnedFlvTag;
  using rt::rtmp::TagType;
  // sws_scale reads width * 4 bytes for each row whatever the vector holds, so a size mismatch
  // would read past its end.
  if (picture.isNull() || picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height)
    return rt::makeError("no picture to encode");
  std::vector<OwnedFlvTag> tags;
  if (!headerSent_) {
    const std::string_view extra(reinterpret_cast<const char*>(context_->extradata),
                                 static_cast<std::size_t>(context_->extradata_size));
    std::vector<std::string_view> sps, pps;
    // A configuration record starts with version byte 1, while an Annex B start code starts with
    // 0.
    if (!extra.empty() && extra[0] == 1) {  // already a configuration record
      auto config = rt::media::parseAvcConfig(extra, 0);
      if (!config) return rt::makeError("encoder headers: " + config.error().describe());
      sps = config->sps;
      pps = config->pps;
    } else {
      auto units = unitsOf(extra);
      if (!units) return rt::makeError("encoder headers: " + units.error().describe());
      for (auto u : *units) {
        if (rt::media::nalUnitType(u) == kSps) sps.push_back(u);
        if (rt::media::nalUnitType(u) == kPps) pps.push_back(u);
      }
    }
    auto header = rt::media::buildAvcSequenceHeader(sps, pps);
    if (!header) return header.error();
    tags.push_back(OwnedFlvTag{TagType::Video, timestampMs, std::move(*header)});
    headerSent_ = true;
  }
  scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, AV_PIX_FMT_RGB32, settings_.width,
                                 settings_.height, AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!scaler_) return rt::makeError("cannot convert the picture for the encoder");
  // The encoder may still hold a reference to the last picture's buffer; this moves the frame to a
  // buffer of its own before it is overwritten.
  if (int rc = av_frame_make_writable(frame_); rc < 0) return avError("picture buffer busy", rc);
  const std::uint8_t* source[1] = {reinterpret_cast<const std::uint8_t*>(picture.pixels.data())};
  const int sourceStride[1] = {picture.width * 4};
  sws_scale(scaler_, source, sourceStride, 0, picture.height, frame_->data, frame_->linesize);
  // Timestamps must grow for the encoder even when two pictures share a millisecond.
  lastPts_ = std::max<std::int64_t>(timestampMs, lastPts_ + 1);
  // Times 40, 40, 41 go in as 40, 41, 42; a step back to 10 would then go in as 43.
  frame_->pts = lastPts_;
  if (int rc = avcodec_send_frame(context_, frame_); rc < 0) return avError("H.264 encoding failed", rc);
  while (true) {
    const int rc = avcodec_receive_packet(context_, packet_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) return avError("H.264 encoding failed", rc);
    auto units = unitsOf(std::string_view(reinterpret_cast<const char*>(packet_->data), static_cast<std::size_t>(packet_->size)));
    if (!units) {
      av_packet_unref(packet_);
      return rt::makeError("encoder output: " + units.error().describe());
    }
    std::vector<std::string_view> frameUnits;
    for (auto u : *units) {
      const int type = rt::media::nalUnitType(u);
      if (type != kSps && type != kPps && type != kAccessUnitDelimiter) frameUnits.push_back(u);
    }
    // A packet of nothing but parameter sets or delimiters gives no tag.
    if (frameUnits.empty()) {
      av_packet_unref(packet_);
      continue;
    }
    const bool key = (packet_->flags & AV_PKT_FLAG_KEY) != 0;
    // The tag carries the decoding time, and this offset leads from it to the presentation time.
    const auto cts = static_cast<std::int32_t>(packet_->pts - packet_->dts);
    tags.push_back(OwnedFlvTag{TagType::Video, static_cast<std::uint32_t>(packet_->dts),
                               rt::media::buildAvcNaluTag(key, cts, frameUnits)});
    // The units are views into the packet's data, so it is released only after the tag is built.
    av_packet_unref(packet_);
  }
  return tags;
}

}  // namespace desk::media
