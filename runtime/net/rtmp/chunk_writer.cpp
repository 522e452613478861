/*
 * Encodes a message as chunks appended to the caller's string. write compares the new header with
 * the one remembered for its chunk stream, emits a header with just the fields that have to be
 * sent, then cuts the payload into pieces of chunkSize_ with a type-3 header between them. The
 * header is remembered for the next call, so the peer must receive messages in the order they were
 * written.
 */
#include "runtime/net/rtmp/chunk_writer.h"

#include <algorithm>

#include "runtime/net/rtmp/byte_order.h"

namespace rt::rtmp {
namespace {
constexpr std::uint32_t kExtendedTimestampMarker = 0xFFFFFF;

void putBasicHeader(std::string& out, unsigned format, std::uint32_t id) {
  if (id < 64) {
    bytes::putU8(out, (format << 6) | id);
  } else if (id < 64 + 256) {
    bytes::putU8(out, format << 6);
    bytes::putU8(out, id - 64);
  } else {
    // The id goes out low byte first: 330 - 64 = 266 becomes the bytes 10 and 1. Ids 0 and 1
    // cannot be used, as the one-byte form would turn them into the markers of the longer forms.
    bytes::putU8(out, (format << 6) | 1);
    bytes::putU8(out, (id - 64) & 0xff);
    bytes::putU8(out, (id - 64) >> 8);
  }
}
}  // namespace

ChunkWriter::ChunkStream& ChunkWriter::stream(std::uint32_t id, bool& isNew) {
  for (auto& s : streams_)
    if (s.id == id) {
      isNew = false;
      return s;
    }
  isNew = true;
  streams_.push_back(ChunkStream{id, {}, 0});
  return streams_.back();
}

void ChunkWriter::write(std::uint32_t chunkStreamId, MessageHeader header, std::string_view payload,
                        std::string& out) {
  header.length = static_cast<std::uint32_t>(payload.size());
  bool isNew = false;
  ChunkStream& s = stream(chunkStreamId, isNew);
  const MessageHeader& last = s.header;

  unsigned format = 0;
  std::uint32_t field = header.timestamp;
  // Deltas are unsigned, so a timestamp that goes back needs a full header.
  if (!isNew && header.streamId == last.streamId && header.timestamp >= last.timestamp) {
    // With equal length and type, messages at 1000, 1020 and 1040 use formats 0, 2 and 3: the last
    // delta matches the stored 20.
    field = header.timestamp - last.timestamp;
    if (header.length != last.length || header.typeId != last.typeId)
      format = 1;
    else if (field != s.timestampField)
      format = 2;
    else
      format = 3;
  }
  const bool extended = field >= kExtendedTimestampMarker;

  out.reserve(out.size() + payload.size() + 32 + payload.size() / chunkSize_ * 8);
  putBasicHeader(out, format, chunkStreamId);
  if (format < 3) {
    bytes::putU24(out, extended ? kExtendedTimestampMarker : field);
    if (format <= 1) {
      bytes::putU24(out, header.length);
      bytes::putU8(out, header.typeId);
    }
    if (format == 0) bytes::putU32le(out, header.streamId);
  }
  if (extended) bytes::putU32(out, field);

  std::size_t pos = 0;
  for (;;) {
    const std::size_t take = std::min<std::size_t>(chunkSize_, payload.size() - pos);
    out.append(payload.data() + pos, take);
    pos += take;
    // Tested after the append, so an empty payload still gets its one header and no further chunk
    // follows.
    if (pos >= payload.size()) break;
    putBasicHeader(out, 3, chunkStreamId);
    if (extended) bytes::putU32(out, field);
  }

  s.header = header;
  s.timestampField = field;
}

}  // namespace rt::rtmp
