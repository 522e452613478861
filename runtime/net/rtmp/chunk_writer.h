#pragma once
// Splits messages into chunks, picking the smallest header format that the previous
// message on the same chunk stream allows, with extended timestamps repeated in every
// type-3 chunk of a message.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/rtmp/message.h"

namespace rt::rtmp {

class ChunkWriter {
 public:
  // Appends the chunks of one message to `out`. The header's length is taken from `payload`.
  void write(std::uint32_t chunkStreamId, MessageHeader header, std::string_view payload, std::string& out);

  // Our outgoing chunk size; the caller sends Set Chunk Size with the old size first.
  void setChunkSize(std::uint32_t size) { chunkSize_ = size; }
  std::uint32_t chunkSize() const { return chunkSize_; }

 private:
  struct ChunkStream {
    std::uint32_t id = 0;
    MessageHeader header;
    std::uint32_t timestampField = 0;
  };

  ChunkStream& stream(std::uint32_t id, bool& isNew);

  std::uint32_t chunkSize_ = limits::kDefaultChunkSize;
  std::vector<ChunkStream> streams_;
};

}  // namespace rt::rtmp
