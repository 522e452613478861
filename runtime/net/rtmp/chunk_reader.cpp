/*
 * Turns a byte stream that may be cut anywhere into messages for a sink. feed alternates between
 * two states: collecting a chunk header into headerBytes_, with headerLengthNeeded telling how far
 * to go, and taking that chunk's payload. applyHeader merges a finished header into its chunk
 * stream's state, which supplies the fields that shorter headers omit, and sets lastStream_ to the
 * stream whose payload comes next. An error in feed sets broken_, and later input is refused.
 */
#include "runtime/net/rtmp/chunk_reader.h"

#include <algorithm>

#include "runtime/net/rtmp/byte_order.h"

namespace rt::rtmp {
namespace {
// Indexed by the format in the top two bits. 11 is timestamp 3, length 3, type 1 and stream id 4;
// format 1 drops the stream id, format 2 keeps just the timestamp, and format 3 has no fields.
constexpr std::size_t kMessageHeaderLength[4] = {11, 7, 3, 0};
constexpr std::uint32_t kExtendedTimestampMarker = 0xFFFFFF;

// The low six bits hold the id itself, except that 0 and 1 announce one or two further id bytes.
std::size_t basicHeaderLength(unsigned char first) {
  switch (first & 0x3f) {
    case 0: return 2;
    case 1: return 3;
    default: return 1;
  }
}
}  // namespace

ChunkReader::ChunkStream* ChunkReader::findStream(std::uint32_t id) {
  if (lastStream_ < streams_.size() && streams_[lastStream_].id == id) return &streams_[lastStream_];
  for (auto& s : streams_)
    if (s.id == id) return &s;
  return nullptr;
}

const ChunkReader::ChunkStream* ChunkReader::findStream(std::uint32_t id) const {
  return const_cast<ChunkReader*>(this)->findStream(id);
}

// Needs the whole basic header in headerBytes_. In the three-byte form the low byte comes first:
// bytes 10 and 1 give 64 + 10 + 256 = 330.
std::uint32_t ChunkReader::headerChunkStreamId() const {
  const unsigned char* h = headerBytes_.data();
  switch (basicHeaderLength(h[0])) {
    case 2: return 64u + h[1];
    case 3: return 64u + h[1] + 256u * h[2];
    default: return h[0] & 0x3fu;
  }
}

// Answers in stages, because the early bytes decide how long the rest is. For format 0 on id 3 it
// returns 1, then 12, then 16 if the timestamp holds the marker. The largest result, 3 + 11 + 4 =
// 18, is the size of headerBytes_.
Result<std::size_t> ChunkReader::headerLengthNeeded() const {
  const unsigned char* h = headerBytes_.data();
  if (headerLength_ < 1) return std::size_t{1};
  const std::size_t basic = basicHeaderLength(h[0]);
  if (headerLength_ < basic) return basic;
  const unsigned format = h[0] >> 6;
  const std::size_t base = basic + kMessageHeaderLength[format];
  if (headerLength_ < base) return base;
  bool extended = false;
  if (format < 3) {
    extended = bytes::readU24(h + basic) == kExtendedTimestampMarker;
  } else {
    // Format 3 carries no timestamp to test, so the stream's last header decides whether four
    // extra bytes follow.
    const ChunkStream* stream = findStream(headerChunkStreamId());
    if (!stream)
      return makeError("type-3 chunk on unknown chunk stream " + std::to_string(headerChunkStreamId()),
                       offset_ - headerLength_);
    extended = stream->extendedTimestamp;
  }
  return base + (extended ? 4 : 0);
}

Status ChunkReader::applyHeader() {
  const unsigned char* h = headerBytes_.data();
  const std::size_t headerOffset = offset_ - headerLength_;
  const std::uint32_t id = headerChunkStreamId();
  const unsigned format = h[0] >> 6;
  ChunkStream* stream = findStream(id);
  if (!stream) {
    if (format != 0)
      return makeError("chunk stream " + std::to_string(id) + " starts without a full header", headerOffset);
    if (streams_.size() >= limits::kMaxChunkStreams)
      return makeError("more than " + std::to_string(limits::kMaxChunkStreams) + " chunk streams", headerOffset);
    streams_.emplace_back();
    stream = &streams_.back();
    stream->id = id;
  }
  // Kept as an index, since the vector may move its elements when it grows.
  lastStream_ = static_cast<std::size_t>(stream - streams_.data());

  const bool midMessage = stream->received > 0;
  // A new header here would replace the length that received is being counted against; format 3 is
  // the one that may continue a message.
  if (format < 3 && midMessage)
    return makeError("new message header on chunk stream " + std::to_string(id) +
                         " before its message was complete",
                     headerOffset);

  const unsigned char* m = h + basicHeaderLength(h[0]);
  const unsigned char* extendedField = m + kMessageHeaderLength[format];
  MessageHeader& header = stream->header;
  if (format < 3) {
    std::uint32_t field = bytes::readU24(m);
    stream->extendedTimestamp = field == kExtendedTimestampMarker;
    if (stream->extendedTimestamp) field = bytes::readU32(extendedField);
    if (format <= 1) {
      header.length = bytes::readU24(m + 3);
      header.typeId = m[6];
    }
    if (format == 0) {
      header.streamId = bytes::readU32le(m + 7);
      header.timestamp = field;
    } else {
      header.timestamp += field;  // wraps like the wire's 32-bit time
    }
    stream->timestampField = field;
  } else if (!midMessage) {
    // A type-3 chunk starting a message repeats the last delta (the timestamp itself after type 0).
    if (stream->extendedTimestamp) stream->timestampField = bytes::readU32(extendedField);
    // For example, a type-0 header at 1000 and then a type-1 delta of 20 give 1020, and a type-3
    // message after it gives 1040.
    header.timestamp += stream->timestampField;
  }
  // The 24-bit length field cannot exceed limits::kMaxMessageLength.
  return {};
}

void ChunkReader::abort(std::uint32_t chunkStreamId) {
  ChunkStream* stream = findStream(chunkStreamId);
  // Abort arrives as a message, so it always falls between chunks.
  if (!stream || stream->received == 0) return;
  // For an unfinished message, received equals the bytes held in payload, so this gives back its
  // share of the buffer limit. The header stays, so a later short header can still build on it.
  buffered_ -= stream->received;
  stream->received = 0;
  stream->payload.clear();
}

Status ChunkReader::feed(std::string_view input, Sink& sink) {
  if (broken_) return makeError("chunk stream already failed", offset_);
  std::size_t pos = 0;
  auto fail = [this](Error e) -> Status {
    broken_ = true;
    return e;
  };
  while (pos < input.size()) {
    if (!inPayload_) {
      for (;;) {
        auto needed = headerLengthNeeded();
        if (!needed) return fail(needed.error());
        if (*needed <= headerLength_) break;
        const std::size_t take = std::min(*needed - headerLength_, input.size() - pos);
        std::copy_n(input.data() + pos, take, headerBytes_.begin() + static_cast<std::ptrdiff_t>(headerLength_));
        headerLength_ += take;
        pos += take;
        offset_ += take;
        if (headerLength_ < *needed) return {};  // the rest of the header comes later
      }
      if (Status s = applyHeader(); !s) return fail(s.error());
      headerLength_ = 0;
      ChunkStream& stream = streams_[lastStream_];
      // The last chunk may be short: 300 bytes at chunk size 128 arrive as 128, 128 and 44.
      chunkRemaining_ = std::min(chunkSize_, stream.header.length - stream.received);
      inPayload_ = chunkRemaining_ > 0;
      if (!inPayload_) {
        // An empty message is complete with its header.
        const Message message{stream.id, stream.header, {}};
        if (Status s = sink.onMessage(message); !s) return fail(s.error());
        continue;
      }
    }

    ChunkStream& stream = streams_[lastStream_];
    const std::size_t take = std::min<std::size_t>(chunkRemaining_, input.size() - pos);
    std::string_view payload;
    if (stream.received == 0 && take == stream.header.length) {
      // The whole message is in this input: hand it on without copying.
      payload = input.substr(pos, take);
      stream.received = static_cast<std::uint32_t>(take);
    } else {
      // buffered_ sums over the chunk streams, so several small unfinished messages count towards
      // the limit together.
      if (buffered_ + take > limits::kMaxBufferedBytes)
        return fail(makeError("unfinished messages over " + std::to_string(limits::kMaxBufferedBytes) + " bytes",
                              offset_));
      stream.payload.append(input.data() + pos, take);
      stream.received += static_cast<std::uint32_t>(take);
      buffered_ += take;
      payload = stream.payload;
    }
    pos += take;
    offset_ += take;
    chunkRemaining_ -= static_cast<std::uint32_t>(take);
    if (chunkRemaining_ > 0) continue;
    inPayload_ = false;
    if (stream.received < stream.header.length) continue;

    // Subtracts 0 on the path without copying, where the stream's payload stayed empty.
    buffered_ -= stream.payload.size();
    // Reset before the sink runs: an abort for this stream from inside the sink then returns early
    // and leaves the payload view intact.
    stream.received = 0;
    const Message message{stream.id, stream.header, payload};
    const Status s = sink.onMessage(message);
    // Cleared after the sink returns, because the message's payload may be a view of this string.
    streams_[lastStream_].payload.clear();
    if (!s) return fail(s.error());
  }
  return {};
}

}  // namespace rt::rtmp
