/*
 * Turns the bytes of an FLV audio tag into an AudioTag whose data is a view, so the payload must
 * outlive it. parseAudioTag takes format, rate and channels from the first byte, then replaces
 * them where the format fixes its own values. For an AAC sequence header it goes on to
 * parseAacConfig, which reads the real rate and channels bit by bit. Input that does not fit is
 * returned as an error with its offset.
 */
#include "runtime/media/audio_tag.h"

#include <string>

#include "runtime/media/speex_tag.h"

namespace rt::media {
namespace {

constexpr int kHeaderRates[] = {5512, 11025, 22050, 44100};
constexpr int kAacRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350};
// An AudioSpecificConfig with its extensions is a few bytes; a long one is not a config.
constexpr std::size_t kMaxAacConfigBytes = 64;

// Reads bits from the front of a config; callers check that enough remain.
class BitReader {
 public:
  explicit BitReader(std::string_view bytes) : bytes_(bytes) {}
  std::size_t remaining() const { return bytes_.size() * 8 - bit_; }
  std::size_t byteOffset() const { return bit_ / 8; }
  // Takes the highest bit of a byte first and may cross into the next byte: from 12 10 (hex),
  // read(5) gives 2 and read(4) then gives 4, its last bit coming from the second byte.
  unsigned read(int count) {
    unsigned value = 0;
    for (int i = 0; i < count; ++i, ++bit_)
      value = (value << 1) | ((static_cast<unsigned char>(bytes_[bit_ / 8]) >> (7 - bit_ % 8)) & 1u);
    return value;
  }

 private:
  std::string_view bytes_;
  std::size_t bit_ = 0;
};

// A number outside the enumeration matches no case and gives false, so parseAudioTag asks here
// before it stores the format.
bool played(int format) {
  switch (static_cast<SoundFormat>(format)) {
    case SoundFormat::Mp3:
    case SoundFormat::Nellymoser:
    case SoundFormat::Nellymoser16k:
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Aac:
    case SoundFormat::Speex:
    case SoundFormat::Mp3At8k:
      return true;
  }
  return false;
}

}  // namespace

Result<AudioTag> parseAudioTag(std::string_view payload) {
  if (payload.empty()) return makeError("empty audio tag", 0);
  // For 0x2F the format is 2 (MP3), the rate index 3 (44100) and the lowest bit means stereo. The
  // bit for the sample size is not read.
  const unsigned header = static_cast<unsigned char>(payload[0]);
  const int format = static_cast<int>(header >> 4);
  if (!played(format)) return makeError("audio codec " + std::to_string(format) + " is not played", 0);
  AudioTag tag;
  tag.format = static_cast<SoundFormat>(format);
  tag.sampleRate = kHeaderRates[(header >> 2) & 3];
  tag.channels = (header & 1) ? 2 : 1;
  switch (tag.format) {
    case SoundFormat::Speex: {
      // The format fixes Speex at 16 kHz mono, whatever the rate field says.
      auto frame = parseSpeexTag(payload);
      if (!frame) return frame.error();
      tag.sampleRate = kSpeexSampleRate;
      tag.channels = 1;
      tag.data = *frame;
      return tag;
    }
    case SoundFormat::Nellymoser16k:
      tag.sampleRate = 16000;
      tag.channels = 1;
      break;
    // The format itself fixes the rate here, while the channels stay as the header gives them.
    case SoundFormat::Nellymoser8k:
    case SoundFormat::Mp3At8k:
      tag.sampleRate = 8000;
      break;
    default:
      break;
  }
  std::size_t start = 1;
  if (tag.format == SoundFormat::Aac) {
    if (payload.size() < 2) return makeError("AAC tag without a packet type", 1);
    const int packetType = static_cast<unsigned char>(payload[1]);
    if (packetType > 1) return makeError("unknown AAC packet type " + std::to_string(packetType), 1);
    tag.aacConfig = packetType == 0;
    start = 2;
  }
  // Also catches an AAC tag that ends after its packet type, so data is not empty below.
  if (payload.size() == start) return makeError("audio tag without a frame", start);
  if (payload.size() - start > kMaxAudioFrameBytes) return makeError("audio frame too long", start);
  tag.data = payload.substr(start);
  if (tag.aacConfig) {
    // Only a sequence header brings the real values; a tag with an AAC frame keeps those of its
    // header byte. Passing start makes error offsets count from the beginning of the tag.
    auto config = parseAacConfig(tag.data, start);
    if (!config) return config.error();
    tag.sampleRate = config->sampleRate;
    tag.channels = config->channels;
  }
  return tag;
}

// Stops after the channel field and does not look at what follows. The bytes 12 10 give object
// type 2, rate index 4 (44100 Hz) and 2 channels.
Result<AacConfig> parseAacConfig(std::string_view config, std::size_t base) {
  if (config.size() < 2) return makeError("truncated AAC configuration", base + config.size());
  if (config.size() > kMaxAacConfigBytes) return makeError("AAC configuration too long", base);
  BitReader bits(config);
  AacConfig out;
  out.objectType = static_cast<int>(bits.read(5));
  // 31 is an escape: the type is then 32 plus the next six bits. The check also covers the rate
  // index and channel fields after them.
  if (out.objectType == 31) {
    if (bits.remaining() < 6 + 4 + 4) return makeError("truncated AAC configuration", base + config.size());
    out.objectType = 32 + static_cast<int>(bits.read(6));
  }
  if (out.objectType == 0) return makeError("AAC configuration without an object type", base);
  if (bits.remaining() < 4) return makeError("truncated AAC configuration", base + config.size());
  // Taken before the read, so that an error names the byte in which the field begins.
  const std::size_t rateAt = base + bits.byteOffset();
  const unsigned rateIndex = bits.read(4);
  // Index 15 means that the rate itself follows in 24 bits, with the four channel bits after it.
  if (rateIndex == 15) {
    if (bits.remaining() < 24 + 4) return makeError("truncated AAC configuration", base + config.size());
    out.sampleRate = static_cast<int>(bits.read(24));
    if (out.sampleRate == 0) return makeError("AAC sample rate 0", rateAt);
  } else if (rateIndex < std::size(kAacRates)) {
    out.sampleRate = kAacRates[rateIndex];
  } else {
    return makeError("reserved AAC sample rate index " + std::to_string(rateIndex), rateAt);
  }
  if (bits.remaining() < 4) return makeError("truncated AAC configuration", base + config.size());
  const std::size_t channelsAt = base + bits.byteOffset();
  const unsigned channelConfig = bits.read(4);
  if (channelConfig > 7) return makeError("reserved AAC channel configuration " + std::to_string(channelConfig), channelsAt);
  // From 1 to 6 the value is the number of channels, but 7 stands for eight.
  out.channels = channelConfig == 7 ? 8 : static_cast<int>(channelConfig);
  return out;
}

}  // namespace rt::media
