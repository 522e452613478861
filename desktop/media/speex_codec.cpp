/*
 * Encodes fixed-size frames of mono samples to Speex through libavcodec. open prepares the codec
 * and one reusable sample buffer, and encode fills that buffer, sends it and gathers the packets
 * that are ready.
 */
#include "desktop/media/speex_codec.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include "desktop/media/ffmpeg_error.h"
#include "runtime/media/speex_tag.h"

namespace desk::media {
namespace {

// Fills the encoder's own pointers by reference, so whatever was allocated before a failure is
// freed by its destructor.
rt::Status openContext(AVCodecContext*& context, AVFrame*& frame, AVPacket*& packet, const AVCodec* codec) {
  keepFfmpegQuiet();
  if (!codec) return rt::makeError("this FFmpeg has no Speex encoder");
  context = avcodec_alloc_context3(codec);
  frame = av_frame_alloc();
  packet = av_packet_alloc();
  if (!context || !frame || !packet) return rt::makeError("out of memory for the Speex encoder");
  context->sample_rate = rt::media::kSpeexSampleRate;
  context->sample_fmt = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&context->ch_layout, 1);
  context->time_base = AVRational{1, rt::media::kSpeexSampleRate};
  return {};
}

}  // namespace

rt::Result<std::unique_ptr<SpeexEncoder>> SpeexEncoder::open() {
  std::unique_ptr<SpeexEncoder> e(new SpeexEncoder());
  const AVCodec* codec = avcodec_find_encoder_by_name("libspeex");
  if (auto s = openContext(e->context_, e->frame_, e->packet_, codec); !s) return s.error();
  // Set before avcodec_open2, since the codec reads it while opening.
  av_opt_set_int(e->context_->priv_data, "frames_per_packet", 1, 0);
  if (int rc = avcodec_open2(e->context_, codec, nullptr); rc < 0) return avError("cannot open the Speex encoder", rc);
  // encode sends exactly kSpeexFrameSamples at a time, so a codec that works in another size is
  // refused here.
  if (e->context_->frame_size != rt::media::kSpeexFrameSamples)
    return rt::makeError("Speex encoder frame of " + std::to_string(e->context_->frame_size) + " samples");
  e->frame_->format = AV_SAMPLE_FMT_S16;
  e->frame_->nb_samples = rt::media::kSpeexFrameSamples;
  e->frame_->sample_rate = rt::media::kSpeexSampleRate;
  av_channel_layout_default(&e->frame_->ch_layout, 1);
  if (int rc = av_frame_get_buffer(e->frame_, 0); rc < 0) return avError("no sound buffer", rc);
  return e;
}

SpeexEncoder::~SpeexEncoder() {
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

rt::Result<std::string> SpeexEncoder::encode(const std::vector<std::int16_t>& samples) {
  // This check also bounds the copy below, as the buffer holds just one frame.
  if (samples.size() != static_cast<std::size_t>(rt::media::kSpeexFrameSamples))
    return rt::makeError("a Speex frame takes " + std::to_string(rt::media::kSpeexFrameSamples) + " samples");
  // The codec may still hold a reference to the buffer from an earlier call; then this gives the
  // frame a new one instead of overwriting sound in use.
  if (int rc = av_frame_make_writable(frame_); rc < 0) return avError("sound buffer busy", rc);
  std::memcpy(frame_->data[0], samples.data(), samples.size() * sizeof(std::int16_t));
  frame_->pts = pts_;
  // Counted in samples, as the time base is one over the sample rate: frames at 0, 320 and 640
  // start at 0, 20 and 40 ms.
  pts_ += rt::media::kSpeexFrameSamples;
  if (int rc = avcodec_send_frame(context_, frame_); rc < 0) return avError("Speex encoding failed", rc);
  std::string out;
  while (true) {
    const int rc = avcodec_receive_packet(context_, packet_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) return avError("Speex encoding failed", rc);
    out.append(reinterpret_cast<const char*>(packet_->data), static_cast<std::size_t>(packet_->size));
    av_packet_unref(packet_);
  }
  return out;
}

}  // namespace desk::media
