#pragma once
// Reassembles RTMP messages from chunks: all four chunk header formats, 1-3 byte basic
// headers, extended timestamps (also when repeated in type-3 chunks) and interleaved
// chunk streams. Input may arrive split anywhere; the reader keeps its place.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/result.h"
#include "runtime/net/rtmp/message.h"

namespace rt::rtmp {

class ChunkReader {
 public:
  class Sink {
   public:
    virtual ~Sink() = default;
    // Called for each complete message while `feed` runs. The reader's chunk size may be
    // changed from here; it applies from the next chunk on. An error stops the feed.
    virtual Status onMessage(const Message& message) = 0;
  };

  // Consumes all of `input`, calling the sink for each message it completes.
  // After an error the reader is broken and refuses further input.
  Status feed(std::string_view input, Sink& sink);

  // Chunk size of the peer's messages (Set Chunk Size). Checked by the caller.
  void setChunkSize(std::uint32_t size) { chunkSize_ = size; }
  std::uint32_t chunkSize() const { return chunkSize_; }
  // Drops the unfinished message of a chunk stream (Abort).
  void abort(std::uint32_t chunkStreamId);

  std::uint64_t bytesRead() const { return offset_; }

 private:
  struct ChunkStream {
    std::uint32_t id = 0;
    MessageHeader header;
    std::uint32_t timestampField = 0;  // delta (or absolute, after type 0) of the last header
    bool extendedTimestamp = false;
    std::uint32_t received = 0;  // payload bytes of the current message so far
    std::string payload;
  };

  // Header bytes still needed given those collected; never less than collected.
  Result<std::size_t> headerLengthNeeded() const;
  Status applyHeader();
  ChunkStream* findStream(std::uint32_t id);
  const ChunkStream* findStream(std::uint32_t id) const;
  std::uint32_t headerChunkStreamId() const;

  std::uint32_t chunkSize_ = limits::kDefaultChunkSize;
  std::vector<ChunkStream> streams_;
  std::size_t lastStream_ = 0;  // index of the stream of the chunk being read
  std::size_t buffered_ = 0;    // payload bytes held in unfinished messages

  // Parsing position: collecting a chunk header, or copying a chunk's payload.
  std::array<unsigned char, 18> headerBytes_{};
  std::size_t headerLength_ = 0;
  std::uint32_t chunkRemaining_ = 0;
  bool inPayload_ = false;

  std::uint64_t offset_ = 0;  // bytes consumed from the start of the chunk layer
  bool broken_ = false;
};

}  // namespace rt::rtmp
