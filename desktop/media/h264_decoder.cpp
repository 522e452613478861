#include "desktop/media/h264_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include "desktop/media/ffmpeg_error.h"

namespace desk::media {

rt::Result<std::unique_ptr<H264Decoder>> H264Decoder::open() {
  keepFfmpegQuiet();
  std::unique_ptr<H264Decoder> decoder(new H264Decoder());
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return rt::makeError("this FFmpeg has no H.264 decoder");
  decoder->context_ = avcodec_alloc_context3(codec);
  decoder->frame_ = av_frame_alloc();
  decoder->packet_ = av_packet_alloc();
  if (!decoder->context_ || !decoder->frame_ || !decoder->packet_) return rt::makeError("out of memory for the H.264 decoder");
  decoder->context_->max_pixels = 1920 * 1088;
  decoder->context_->thread_count = 1;
  decoder->context_->flags |= AV_CODEC_FLAG_LOW_DELAY;  // a live picture is shown as soon as it is decoded
  if (int rc = avcodec_open2(decoder->context_, codec, nullptr); rc < 0) return avError("cannot open the H.264 decoder", rc);
  return decoder;
}

H264Decoder::~H264Decoder() {
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

void H264Decoder::configure(const rt::media::AvcConfig& config) {
  std::vector<std::string_view> sets = config.sps;
  sets.insert(sets.end(), config.pps.begin(), config.pps.end());
  parameterSets_ = rt::media::joinAnnexB(sets);
  configured_ = true;
  seenKeyFrame_ = false;
}

rt::Result<std::optional<rt::display::Image>> H264Decoder::decode(const std::vector<std::string_view>& units,
                                                                    bool keyFrame) {
  if (!configured_) return rt::makeError("video frame before the sequence header");
  if (!keyFrame && !seenKeyFrame_) return std::optional<rt::display::Image>{};  // joins at the next key frame
  seenKeyFrame_ = seenKeyFrame_ || keyFrame;
  std::string bytes = keyFrame ? parameterSets_ : std::string();
  bytes += rt::media::joinAnnexB(units);
  if (int rc = av_new_packet(packet_, static_cast<int>(bytes.size())); rc < 0) return avError("no packet buffer", rc);
  std::memcpy(packet_->data, bytes.data(), bytes.size());
  const int rc = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  if (rc < 0 && rc != AVERROR(EAGAIN)) return avError("undecodable video frame", rc);
  return takePicture();
}

rt::Result<std::optional<rt::display::Image>> H264Decoder::takePicture() {
  std::optional<rt::display::Image> newest;
  while (true) {
    const int rc = avcodec_receive_frame(context_, frame_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) return avError("undecodable video frame", rc);
    const auto format = static_cast<AVPixelFormat>(frame_->format);
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, format, frame_->width, frame_->height,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
      av_frame_unref(frame_);
      return rt::makeError("cannot convert the decoded picture");
    }
    rt::display::Image image;
    image.width = frame_->width;
    image.height = frame_->height;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    std::uint8_t* target[1] = {reinterpret_cast<std::uint8_t*>(image.pixels.data())};
    const int targetStride[1] = {image.width * 4};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, target, targetStride);
    for (auto& p : image.pixels) p |= 0xff000000u;  // video is opaque, whatever the converter left in alpha
    newest = std::move(image);
    av_frame_unref(frame_);
  }
  return newest;
}

}  // namespace desk::media
