/*
 * Turns the NAL units of a stream's frames into opaque 32-bit pictures. configure() keeps the
 * parameter sets as Annex B bytes, decode() puts them in front of each key frame and sends the
 * result to libavcodec, and takePictures() collects what is ready and converts it with swscale.
 * The calls share one codec context, packet, frame and scaler, so configure() has to come before
 * the first decode(), and a call's pictures can depend on earlier frames.
 */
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
  decoder->frame_ = av_frame_alloc();
  decoder->packet_ = av_packet_alloc();
  // One of the two allocations may have succeeded; the destructor frees it on this return.
  if (!decoder->frame_ || !decoder->packet_) return rt::makeError("out of memory for the H.264 decoder");
  if (auto s = decoder->openContext(); !s) return s.error();
  return decoder;
}

rt::Status H264Decoder::openContext() {
  // Leaves context_ null until a new one is allocated, and accepts null on the first open.
  avcodec_free_context(&context_);
  const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
  if (!codec) return rt::makeError("this FFmpeg has no H.264 decoder");
  context_ = avcodec_alloc_context3(codec);
  if (!context_) return rt::makeError("out of memory for the H.264 decoder");
  // A limit on area, not on each side: 1920 * 1088 = 2,088,960 pixels, where 1088 is 1080 rounded
  // up to whole 16-row macroblocks.
  context_->max_pixels = 1920 * 1088;
  // One thread: a frame in gives its picture out at once. The reorder delay the stream's
  // parameter sets declare (none without B-frames) is the only one kept.
  context_->thread_count = 1;
  context_->pkt_timebase = AVRational{1, 1000};
  if (int rc = avcodec_open2(context_, codec, nullptr); rc < 0) {
    // Sets context_ back to null, which is how decode() learns that a reopening failed.
    avcodec_free_context(&context_);
    return avError("cannot open the H.264 decoder", rc);
  }
  return {};
}

H264Decoder::~H264Decoder() {
  sws_freeContext(scaler_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

std::vector<DecodedPicture> H264Decoder::configure(const rt::media::AvcConfig& config) {
  std::vector<std::string_view> sets = config.sps;
  sets.insert(sets.end(), config.pps.begin(), config.pps.end());
  std::string parameterSets = rt::media::joinAnnexB(sets);
  std::vector<DecodedPicture> held;
  // Servers repeat a stream's header for each player; only new parameter sets start anew.
  if (configured_ && parameterSets != parameterSets_ && context_) {
    // A null packet starts draining: the pictures held for reordering come out until end of file.
    // A drained context takes no more packets, so it is replaced next.
    if (avcodec_send_packet(context_, nullptr) >= 0) (void)takePictures(held);
    (void)openContext();  // a failure shows as an error at the next frame
  }
  parameterSets_ = std::move(parameterSets);
  configured_ = true;
  // Applies to a repeated header too: frames are skipped until the next key frame.
  seenKeyFrame_ = false;
  return held;
}

rt::Result<std::vector<DecodedPicture>> H264Decoder::decode(const std::vector<std::string_view>& units, bool keyFrame,
                                                            std::int64_t presentationMs) {
  if (!configured_) return rt::makeError("video frame before the sequence header");
  if (!context_) return rt::makeError("the H.264 decoder could not be reopened");
  std::vector<DecodedPicture> pictures;
  if (!keyFrame && !seenKeyFrame_) return pictures;  // joins at the next key frame
  seenKeyFrame_ = seenKeyFrame_ || keyFrame;
  std::string bytes = keyFrame ? parameterSets_ : std::string();
  bytes += rt::media::joinAnnexB(units);
  // Allocates the zeroed padding libavcodec requires behind the data, which the string's own
  // buffer does not promise.
  if (int rc = av_new_packet(packet_, static_cast<int>(bytes.size())); rc < 0) return avError("no packet buffer", rc);
  std::memcpy(packet_->data, bytes.data(), bytes.size());
  packet_->pts = presentationMs;
  const int rc = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  if (rc < 0 && rc != AVERROR(EAGAIN)) return avError("undecodable video frame", rc);
  if (auto s = takePictures(pictures); !s) return s.error();
  return pictures;
}

rt::Status H264Decoder::takePictures(std::vector<DecodedPicture>& out) {
  while (true) {
    const int rc = avcodec_receive_frame(context_, frame_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) return avError("undecodable video frame", rc);
    const auto format = static_cast<AVPixelFormat>(frame_->format);
    // Reuses the scaler while size and format stay the same and replaces it otherwise. Source and
    // target sizes are equal, so only the pixel layout changes.
    scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, format, frame_->width, frame_->height,
                                   AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler_) {
      av_frame_unref(frame_);
      return rt::makeError("cannot convert the decoded picture");
    }
    DecodedPicture picture;
    picture.timeMs = frame_->pts != AV_NOPTS_VALUE ? frame_->pts : frame_->best_effort_timestamp;
    rt::display::Image& image = picture.image;
    image.width = frame_->width;
    image.height = frame_->height;
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    std::uint8_t* target[1] = {reinterpret_cast<std::uint8_t*>(image.pixels.data())};
    // Rows are packed without padding: a 640-pixel row takes 2560 bytes.
    const int targetStride[1] = {image.width * 4};
    sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height, target, targetStride);
    for (auto& p : image.pixels) p |= 0xff000000u;  // video is opaque, whatever the converter left in alpha
    out.push_back(std::move(picture));
    av_frame_unref(frame_);
  }
  return {};
}

}  // namespace desk::media
