#pragma once
// Speex in FLV audio tags: one header byte (sound format 11; the format fixes Speex at
// 16 kHz, 16-bit, mono) and one encoded frame. Parsers take untrusted bytes.

#include <string>
#include <string_view>

#include "runtime/core/result.h"

namespace rt::media {

inline constexpr int kSpeexCodecId = 11;
inline constexpr int kSpeexSampleRate = 16000;
inline constexpr int kSpeexFrameSamples = 320;  // 20 ms of wideband
// A wideband frame at the highest quality is well under this; more is not a Speex frame.
inline constexpr std::size_t kMaxSpeexFrameBytes = 1024;

// The encoded frame of a Speex audio tag.
Result<std::string_view> parseSpeexTag(std::string_view payload);
std::string buildSpeexTag(std::string_view frame);

}  // namespace rt::media
