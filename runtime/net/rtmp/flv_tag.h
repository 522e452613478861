#pragma once
// FLV tags: the unit in which audio, video and script data move between the RTMP
// engine and the media layer, and the layout of aggregate messages and FLV files.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"

namespace rt::rtmp {

enum class TagType : std::uint8_t { Audio = 8, Video = 9, Script = 18 };

// One timestamped payload. `payload` is a view; whoever keeps a tag copies it.
struct FlvTag {
  TagType type = TagType::Audio;
  std::uint32_t timestamp = 0;  // milliseconds
  std::string_view payload;
};

// A tag that owns its payload.
struct OwnedFlvTag {
  TagType type = TagType::Audio;
  std::uint32_t timestamp = 0;
  std::string payload;

  FlvTag view() const { return FlvTag{type, timestamp, payload}; }
};

// Splits the body of an aggregate message into its tags. Sub-tag times are rebased so
// that the first one falls on `aggregateTimestamp`.
Result<std::vector<FlvTag>> splitAggregate(std::string_view body, std::uint32_t aggregateTimestamp);

// Appends one tag in FLV layout (11-byte header, payload, previous-tag size).
void appendFlvTag(std::string& out, const FlvTag& tag);

// The tags of a whole FLV file (header, then tags); views point into `file`.
Result<std::vector<FlvTag>> parseFlvFile(std::string_view file);

// Video tag fields of the FLV layout the interop and media code look at.
bool isVideoKeyFrame(const FlvTag& tag);
int videoCodecId(const FlvTag& tag);  // 7 for H.264, -1 when not a video tag
int audioCodecId(const FlvTag& tag);  // 10 AAC, 11 Speex, -1 when not an audio tag

}  // namespace rt::rtmp
