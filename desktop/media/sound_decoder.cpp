/*
 * Decodes encoded sound one frame at a time into interleaved 16-bit samples. open picks the codec
 * and sets up the FFmpeg objects that the destructor frees. decode sends the bytes as one packet
 * and collects the frames the codec has ready, while convert appends each to a single result. The
 * converter is kept from call to call and rebuilt when the decoded sample format, rate or channel
 * count changes.
 */
#include "desktop/media/sound_decoder.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include "desktop/media/ffmpeg_error.h"

namespace desk::media {
namespace {

using rt::media::SoundFormat;

// Gives null both for a format not listed here and for a codec missing from this FFmpeg; open
// turns either into an error.
const AVCodec* decoderFor(SoundFormat format) {
  switch (format) {
    case SoundFormat::Mp3:
    case SoundFormat::Mp3At8k:
      return avcodec_find_decoder(AV_CODEC_ID_MP3);
    case SoundFormat::Nellymoser:
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
      return avcodec_find_decoder(AV_CODEC_ID_NELLYMOSER);
    case SoundFormat::Aac:
      return avcodec_find_decoder(AV_CODEC_ID_AAC);
    case SoundFormat::Speex:
      // libspeex, as the encoders that write these tags; FFmpeg's own where it is missing.
      if (const AVCodec* c = avcodec_find_decoder_by_name("libspeex")) return c;
      return avcodec_find_decoder(AV_CODEC_ID_SPEEX);
  }
  return nullptr;
}

}  // namespace

rt::Result<std::unique_ptr<SoundDecoder>> SoundDecoder::open(SoundFormat format, int sampleRate, int channels,
                                                              std::string_view aacConfig) {
  keepFfmpegQuiet();
  const AVCodec* codec = decoderFor(format);
  if (!codec) return rt::makeError("this FFmpeg has no decoder for sound format " + std::to_string(static_cast<int>(format)));
  if (format == SoundFormat::Aac && aacConfig.empty()) return rt::makeError("AAC frame before its configuration");
  // Owned from here on, so an early return below frees whatever was already allocated; the FFmpeg
  // free functions accept null members.
  std::unique_ptr<SoundDecoder> d(new SoundDecoder());
  d->context_ = avcodec_alloc_context3(codec);
  d->frame_ = av_frame_alloc();
  d->packet_ = av_packet_alloc();
  if (!d->context_ || !d->frame_ || !d->packet_) return rt::makeError("out of memory for the sound decoder");
  d->context_->sample_rate = sampleRate;
  av_channel_layout_default(&d->context_->ch_layout, channels > 0 ? channels : 1);
  if (!aacConfig.empty()) {
    // Allocated by FFmpeg because avcodec_free_context frees it. The zeroed padding is required,
    // as bitstream readers may read past the end of the data.
    d->context_->extradata = static_cast<std::uint8_t*>(av_mallocz(aacConfig.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!d->context_->extradata) return rt::makeError("out of memory for the sound decoder");
    std::memcpy(d->context_->extradata, aacConfig.data(), aacConfig.size());
    d->context_->extradata_size = static_cast<int>(aacConfig.size());
  }
  if (int rc = avcodec_open2(d->context_, codec, nullptr); rc < 0)
    return avError(std::string("cannot open the ") + codec->name + " decoder", rc);
  return d;
}

SoundDecoder::~SoundDecoder() {
  swr_free(&converter_);
  av_packet_free(&packet_);
  av_frame_free(&frame_);
  avcodec_free_context(&context_);
}

rt::Result<DecodedSound> SoundDecoder::decode(std::string_view frame) {
  // The packet gets its own padded copy, so the caller's view is not needed after the call.
  if (int rc = av_new_packet(packet_, static_cast<int>(frame.size())); rc < 0) return avError("no packet buffer", rc);
  std::memcpy(packet_->data, frame.data(), frame.size());
  const int sent = avcodec_send_packet(context_, packet_);
  av_packet_unref(packet_);
  if (sent < 0 && sent != AVERROR(EAGAIN)) return avError("undecodable sound frame", sent);
  DecodedSound out;
  // One packet may give no frame, one or several. Reading until the codec asks for more input
  // leaves it ready for the next packet.
  while (true) {
    const int rc = avcodec_receive_frame(context_, frame_);
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) break;
    if (rc < 0) return avError("undecodable sound frame", rc);
    auto converted = convert(out);
    av_frame_unref(frame_);
    if (!converted) return converted.error();
  }
  return out;
}

rt::Status SoundDecoder::convert(DecodedSound& out) {
  const int channels = frame_->ch_layout.nb_channels;
  // A frame without usable sound is skipped as a success and leaves the result as it was.
  if (channels <= 0 || frame_->sample_rate <= 0 || frame_->nb_samples <= 0) return {};
  const int outChannels = channels == 1 ? 1 : 2;
  // The result has one rate and one channel count for all its samples, so frames that differ
  // cannot share it.
  if (!out.samples.empty() && (out.sampleRate != frame_->sample_rate || out.channels != outChannels))
    return rt::makeError("the sound format changed within one frame");
  // Input and output rates are the same here, so the converter changes only the sample layout and
  // the channels.
  if (!converter_ || inFormat_ != frame_->format || inRate_ != frame_->sample_rate || inChannels_ != channels) {
    swr_free(&converter_);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, outChannels);
    if (int rc = swr_alloc_set_opts2(&converter_, &outLayout, AV_SAMPLE_FMT_S16, frame_->sample_rate,
                                     &frame_->ch_layout, static_cast<AVSampleFormat>(frame_->format),
                                     frame_->sample_rate, 0, nullptr);
        rc < 0)
      return avError("cannot convert the decoded sound", rc);
    if (int rc = swr_init(converter_); rc < 0) return avError("cannot convert the decoded sound", rc);
    inFormat_ = frame_->format;
    inRate_ = frame_->sample_rate;
    inChannels_ = channels;
  }
  out.sampleRate = frame_->sample_rate;
  out.channels = outChannels;
  const std::size_t start = out.samples.size();
  // room is an upper bound, so the buffer grows by that much and is then cut to what was made. In
  // stereo, a room of 1100 adds 2200 values, and 1024 made leaves 2048.
  const int room = swr_get_out_samples(converter_, frame_->nb_samples);
  if (room < 0) return avError("cannot convert the decoded sound", room);
  out.samples.resize(start + static_cast<std::size_t>(room) * static_cast<std::size_t>(outChannels));
  // Taken after the resize, which may move the buffer. Interleaved output needs just one plane.
  std::uint8_t* target[1] = {reinterpret_cast<std::uint8_t*>(out.samples.data() + start)};
  const int made = swr_convert(converter_, target, room, const_cast<const std::uint8_t**>(frame_->extended_data),
                               frame_->nb_samples);
  if (made < 0) return avError("cannot convert the decoded sound", made);
  out.samples.resize(start + static_cast<std::size_t>(made) * static_cast<std::size_t>(outChannels));
  return {};
}

}  // namespace desk::media
