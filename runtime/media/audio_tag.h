#pragma once
// Sound in FLV audio tags as other publishers send it: the one-byte header (sound format,
// rate, size, channels), for AAC a packet type and the AudioSpecificConfig of its sequence
// header, then the encoded frame. Only the formats a played stream decodes are accepted.
// Parsers take untrusted bytes and name the offset of what they refuse.

#include <cstddef>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::media {

// The sound formats of the tag header that are played.
enum class SoundFormat : int { Mp3 = 2, Nellymoser16k = 4, Nellymoser8k = 5, Nellymoser = 6, Aac = 10, Speex = 11, Mp3At8k = 14 };

// Far above one frame of any of these codecs (an MP3 frame is under 3 KiB, an AAC frame of
// eight channels under 6 KiB): more in one tag is not a frame.
inline constexpr std::size_t kMaxAudioFrameBytes = 16384;

struct AudioTag {
  SoundFormat format = SoundFormat::Speex;
  // What the header says; AAC's real rate and channels are in its configuration, MP3's in
  // its frames (a 48 kHz MP3 is marked 44 kHz, as the header has no code for it).
  int sampleRate = 0;
  int channels = 0;
  bool aacConfig = false;  // an AAC sequence header: `data` is its AudioSpecificConfig
  std::string_view data;   // the frame (or the configuration), after the header
};

Result<AudioTag> parseAudioTag(std::string_view payload);

struct AacConfig {
  int objectType = 0;
  int sampleRate = 0;
  int channels = 0;  // 0: the channels are described in the stream itself
};

// The start of an AudioSpecificConfig; `base` is its offset in the tag.
Result<AacConfig> parseAacConfig(std::string_view config, std::size_t base = 2);

}  // namespace rt::media
