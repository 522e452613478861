/*
 * Checks the bytes a chunk writer produces, first against chunks built by hand and then by reading
 * them back. The fixed cases cover the choice of header format, the extended timestamp and the
 * longer chunk stream ids. The round trip sends 400 pseudo-random messages over four chunk
 * streams, feeds the bytes to a reader in uneven pieces and compares what the sink collected with
 * what was sent. A writer remembers the previous header of a chunk stream, so the order of writes
 * decides the bytes.
 */
#include <gtest/gtest.h>

#include <random>

#include "runtime/net/rtmp/chunk_reader.h"
#include "runtime/net/rtmp/chunk_writer.h"
#include "tests/unit/rtmp/wire_builder.h"

namespace {
using namespace rtmp_test;
using rt::rtmp::ChunkReader;
using rt::rtmp::ChunkWriter;
using rt::rtmp::Message;
using rt::rtmp::MessageHeader;

// The format is in the top two bits of a chunk's first byte, giving 0 for a full header up to 3
// for none.
unsigned formatOf(const std::string& chunk) { return static_cast<unsigned char>(chunk[0]) >> 6; }

TEST(ChunkWriter, PicksTheSmallestHeaderThePreviousMessageAllows) {
  ChunkWriter writer;
  struct Step {
    MessageHeader header;
    std::string payload;
    unsigned format;
  };
  // The steps share one writer and one chunk stream, so each format depends on the step before and
  // the order must stay. Times 100, 120, 140 give the delta 20 twice, which is what allows format
  // 3 at the third step.
  const std::vector<Step> steps = {
      {{100, 0, 9, 1}, "abc", 0},  // first message on the chunk stream
      {{120, 0, 9, 1}, "def", 2},  // same length and type: delta only
      {{140, 0, 9, 1}, "ghi", 3},  // same delta: nothing
      {{150, 0, 9, 1}, "jk", 1},   // other length
      {{150, 0, 8, 1}, "lm", 1},   // other type
      {{140, 0, 8, 1}, "no", 0},   // time went back
      {{160, 0, 8, 2}, "pq", 0},   // other message stream
  };
  for (const auto& step : steps) {
    std::string out;
    writer.write(4, step.header, step.payload, out);
    EXPECT_EQ(formatOf(out), step.format) << "at ts " << step.header.timestamp;
  }
}

TEST(ChunkWriter, RepeatsTheExtendedTimestampInEveryType3Chunk) {
  ChunkWriter writer;
  const std::uint32_t ts = (1u << 24) + 5;
  const std::string payload = filler(300);
  std::string out;
  // The header's length field is 0, yet 300 is expected on the wire: the writer takes the length
  // from the payload.
  writer.write(3, {ts, 0, 9, 1}, payload, out);
  const std::string expected = type0(3, ts, 300, 9, 1) + payload.substr(0, 128) + type3(3, ts) +
                               payload.substr(128, 128) + type3(3, ts) + payload.substr(256);
  EXPECT_EQ(out, expected);
}

TEST(ChunkWriter, UsesTwoAndThreeByteBasicHeaders) {
  ChunkWriter writer;
  std::string out;
  // Ids from 64 to 319 fit the two-byte form, whose second byte holds 300 - 64 = 236.
  writer.write(300, {1, 0, 18, 1}, "x", out);
  writer.write(70000 - 64 - 1, {1, 0, 18, 1}, "y", out);
  EXPECT_EQ(out, type0(300, 1, 1, 18, 1) + "x" + type0(69935, 1, 1, 18, 1) + "y");
}

class Collect final : public ChunkReader::Sink {
 public:
  struct Got {
    std::uint32_t cs;
    MessageHeader header;
    std::string payload;
  };
  std::vector<Got> got;
  // Keeps its own copy of the payload for the comparison after feeding ends. The empty status lets
  // the reader go on.
  rt::Status onMessage(const Message& m) override {
    got.push_back({m.chunkStreamId, m.header, std::string(m.payload)});
    return {};
  }
};

class RoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RoundTrip, ReaderGetsBackWhatTheWriterWrote) {
  const std::uint32_t chunkSize = GetParam();
  // Seeded with the chunk size, so a failing run repeats with the same messages and cuts.
  std::minstd_rand random(chunkSize);
  ChunkWriter writer;
  ChunkReader reader;
  // No chunk size message is put on the wire, so both sides must be set to the same value by hand.
  writer.setChunkSize(chunkSize);
  reader.setChunkSize(chunkSize);
  std::vector<Collect::Got> sent;
  // One clock for each chunk stream, 3 to 6. The first starts 256 ms before the 32-bit wrap and
  // the third 3 ms before 2^24.
  std::uint32_t clock[4] = {0xFFFFFF00u, 5, (1u << 24) - 3, 0};
  std::string wire;
  for (int i = 0; i < 400; ++i) {
    const auto cs = static_cast<std::uint32_t>(3 + random() % 4);
    std::uint32_t& t = clock[cs - 3];
    t += random() % 3 == 0 ? 0 : random() % 2000;  // crosses the extended range and wraps
    // A jump of 2^24 makes the delta itself too large for 24 bits.
    if (random() % 10 == 0) t += 0x1000000;
    const std::size_t length = random() % 3 == 0 ? random() % 10000 : random() % 200;
    const MessageHeader header{t, static_cast<std::uint32_t>(length), static_cast<std::uint8_t>(8 + random() % 2),
                               static_cast<std::uint32_t>(1 + random() % 2)};
    const std::string payload = filler(length, static_cast<char>('a' + i % 7));
    writer.write(cs, header, payload, wire);
    sent.push_back({cs, header, payload});
  }
  Collect collect;
  // Feed in uneven pieces.
  for (std::size_t pos = 0; pos < wire.size();) {
    const std::size_t n = std::min<std::size_t>(1 + random() % 5000, wire.size() - pos);
    ASSERT_TRUE(reader.feed(std::string_view(wire).substr(pos, n), collect).ok());
    pos += n;
  }
  // Messages are written whole, one after another, so they come back in the order sent. The sizes
  // must match before indexing both lists.
  ASSERT_EQ(collect.got.size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(collect.got[i].cs, sent[i].cs) << i;
    EXPECT_EQ(collect.got[i].header.timestamp, sent[i].header.timestamp) << i;
    EXPECT_EQ(collect.got[i].header.typeId, sent[i].header.typeId) << i;
    EXPECT_EQ(collect.got[i].header.streamId, sent[i].header.streamId) << i;
    EXPECT_EQ(collect.got[i].payload, sent[i].payload) << i;
  }
}

// Size 1 puts each payload byte in its own chunk; at 2^24 every message fits in one, as lengths
// stay below 10000.
INSTANTIATE_TEST_SUITE_P(ChunkSizes, RoundTrip, ::testing::Values(1u, 128u, 4096u, 1u << 24));

}  // namespace
