// The chunk layer as a server sees a client's bytes: each case is fed whole, one byte at
// a time and split in two at every offset, and must give exactly the expected lines.

#include <gtest/gtest.h>

#include "tests/unit/rtmp/session_recorder.h"
#include "tests/unit/rtmp/wire_builder.h"

namespace {
using namespace rtmp_test;
using rt::rtmp::Session;

// One row of the table. The name becomes part of the gtest name, so it must be unique and hold
// only letters, digits and underscores. Since the handshake is not in bytes, the chunk offsets in
// the expected errors count from the first byte after it.
struct ChunkCase {
  std::string name;
  std::string bytes;  // after the handshake
  std::vector<std::string> expected;
  bool everySplit = true;  // false for the long stream-count case, which is fed whole
};

// gtest finds this by argument-dependent lookup. Without it a failing case would print the raw
// bytes of the struct.
void PrintTo(const ChunkCase& c, std::ostream* os) { *os << c.name; }

// Builds the line expected for one delivered message. It is compared as text, so wording and
// spacing must match what the session recorder writes.
std::string msg(int cs, int type, int stream, std::uint32_t ts, std::string_view payload) {
  return "msg cs=" + std::to_string(cs) + " type=" + std::to_string(type) + " stream=" + std::to_string(stream) +
         " ts=" + std::to_string(ts) + " " + describePayload(payload);
}

// One FLV tag as it sits in an aggregate message: an 11-byte header, the payload, then a 4-byte
// back pointer holding 11 plus the payload size. A 2-byte payload therefore takes 11 + 2 + 4 = 17
// bytes.
std::string flvTag(int type, std::uint32_t ts, std::string_view payload) {
  std::string out;
  put8(out, type);
  put24(out, static_cast<std::uint32_t>(payload.size()));
  // The timestamp is split: the low 24 bits come first and the top 8 bits follow in a byte of
  // their own.
  put24(out, ts & 0xffffff);
  put8(out, ts >> 24);
  put24(out, 0);
  out += payload;
  put32(out, static_cast<std::uint32_t>(11 + payload.size()));
  return out;
}

// A 2-byte event type, high byte first, and a 4-byte value. Events with a second value get it
// appended by the caller.
std::string userControl(int event, std::uint32_t value) {
  std::string s;
  put8(s, event >> 8);
  put8(s, event);
  put32(s, value);
  return s;
}

constexpr std::uint32_t kPast24Bits = (1u << 24) + 5;  // past 2^24 ms, so extended

std::vector<ChunkCase> cases() {
  std::vector<ChunkCase> c;
  c.push_back({"type0_single_chunk", type0(3, 1000, 5, 20, 0) + "hello", {msg(3, 20, 0, 1000, "hello")}});
  {
    const std::string p = filler(300);
    // At the default chunk size of 128 the 300 bytes travel as 128 + 128 + 44, each later part
    // behind a type-3 header.
    c.push_back({"message_over_three_chunks",
                 type0(3, 10, 300, 20, 1) + p.substr(0, 128) + type3(3) + p.substr(128, 128) + type3(3) +
                     p.substr(256),
                 {msg(3, 20, 1, 10, p)}});
  }
  // Times add up from the header before: 100, then 100 + 20 = 120, then 120 + 30 = 150, and type 3
  // repeats the last delta for 180. Type 2 and type 3 also keep length 2 and type 9 from the
  // type-1 header.
  c.push_back({"type1_type2_type3_reuse_the_last_header",
               type0(4, 100, 3, 8, 1) + "aaa" + type1(4, 20, 2, 9) + "bb" + type2(4, 30) + "cc" + type3(4) + "dd",
               {msg(4, 8, 1, 100, "aaa"), msg(4, 9, 1, 120, "bb"), msg(4, 9, 1, 150, "cc"), msg(4, 9, 1, 180, "dd")}});
  // With no delta seen yet, type 3 takes the type-0 timestamp as its delta: 40 + 40 = 80.
  c.push_back({"type3_after_type0_adds_the_timestamp_again", type0(5, 40, 1, 8, 1) + "x" + type3(5) + "y",
               {msg(5, 8, 1, 40, "x"), msg(5, 8, 1, 80, "y")}});
  // The ids sit at the edges of the longer header forms: 64 and 319 bound the two-byte form, 320
  // is the first id that needs three bytes, and 65599 = 65535 + 64 is the last that fits.
  c.push_back({"two_and_three_byte_basic_headers",
               type0(64, 1, 1, 18, 1) + "a" + type0(319, 2, 1, 18, 1) + "b" + type0(320, 3, 1, 18, 1) + "c" +
                   type0(65599, 4, 1, 18, 1) + "d",
               {msg(64, 18, 1, 1, "a"), msg(319, 18, 1, 2, "b"), msg(320, 18, 1, 3, "c"), msg(65599, 18, 1, 4, "d")}});
  {
    const std::string p = filler(300, 'A');
    // Each continuation chunk carries the 4-byte timestamp again. A reader that did not consume it
    // would take those bytes for payload.
    c.push_back({"extended_timestamp_repeated_in_type3_chunks",
                 type0(3, kPast24Bits, 300, 9, 1) + p.substr(0, 128) + type3(3, kPast24Bits) + p.substr(128, 128) +
                     type3(3, kPast24Bits) + p.substr(256),
                 {msg(3, 9, 1, kPast24Bits, p)}});
  }
  // The delta is over 0xFFFFFF, so it goes in the extended field. Type 3 adds it once more: 2 *
  // 0x1234567 = 0x2468ACE.
  c.push_back({"extended_delta_in_type1_then_type3",
               type0(6, 0, 1, 8, 1) + "a" + type1(6, 0x1234567, 1, 8) + "b" + type3(6, 0x1234567) + "c",
               {msg(6, 8, 1, 0, "a"), msg(6, 8, 1, 0x1234567, "b"), msg(6, 8, 1, 0x2468ACE, "c")}});
  // Time is counted modulo 2^32, so 0xFFFFFFF0 + 0x20 gives 0x10.
  c.push_back({"timestamp_wraps_at_2_to_the_32",
               type0(6, 0xFFFFFFF0u, 1, 8, 1) + "a" + type2(6, 0x20) + "b",
               {msg(6, 8, 1, 0xFFFFFFF0u, "a"), msg(6, 8, 1, 0x10, "b")}});
  {
    const std::string a = filler(200, 'a'), b = filler(150, 'K');
    // Each chunk stream keeps its own unfinished message. Messages are reported in the order they
    // are completed, here a before b.
    c.push_back({"interleaved_chunk_streams",
                 type0(3, 1, 200, 20, 0) + a.substr(0, 128) + type0(4, 2, 150, 9, 1) + b.substr(0, 128) + type3(3) +
                     a.substr(128) + type3(4) + b.substr(128),
                 {msg(3, 20, 0, 1, a), msg(4, 9, 1, 2, b)}});
  }
  {
    const std::string p = filler(300, 'c');
    // The new size applies from the next chunk, even inside a message: the remaining 172 bytes
    // come in one chunk instead of two.
    c.push_back({"chunk_size_change_mid_message",
                 type0(3, 0, 300, 20, 0) + p.substr(0, 128) + setChunkSize(4096) + type3(3) + p.substr(128),
                 {msg(3, 20, 0, 0, p)}});
  }
  {
    const std::string p = filler(5000, 'd');
    c.push_back({"large_chunk_size_single_chunk", setChunkSize(8192) + type0(8, 9, 5000, 9, 1) + p,
                 {msg(8, 9, 1, 9, p)}});
  }
  // A message of length 0 is complete with its header alone, so the bare type-3 header is a second
  // message at 7 + 7 = 14.
  c.push_back({"zero_length_message", type0(3, 7, 0, 18, 1) + type3(3), {msg(3, 18, 1, 7, ""), msg(3, 18, 1, 14, "")}});
  {
    const std::string body = flvTag(8, 500, "au") + flvTag(9, 520, "vid");
    // The first tag is moved to the aggregate's own time and later tags keep their distance: 500
    // becomes 1000, and 520 becomes 1020. The stream id comes from the aggregate's header, not
    // from the 0 in the tags.
    c.push_back({"aggregate_split_and_rebased",
                 type0(5, 1000, static_cast<std::uint32_t>(body.size()), 22, 1) + body,
                 {msg(5, 8, 1, 1000, "au"), msg(5, 9, 1, 1020, "vid")}});
  }
  {
    const std::string p = filler(200);
    // The abort names chunk stream 3 and discards its 128 bytes. Without it the next full header
    // would be a violation, as in new_header_before_message_complete.
    c.push_back({"abort_drops_the_unfinished_message",
                 type0(3, 0, 200, 20, 0) + p.substr(0, 128) + control(2, u32(3)) + type0(3, 5, 2, 20, 0) + "ok",
                 {msg(3, 20, 0, 5, "ok")}});
  }
  // Only event 3 has a second value, 3000; the others report 0 there. Event 6, the ping request,
  // gives no line.
  c.push_back({"user_control_events",
               control(4, userControl(0, 1)) + control(4, userControl(1, 1)) + control(4, userControl(2, 1)) +
                   control(4, userControl(3, 1) + u32(3000)) + control(4, userControl(6, 77)),
               {"user 0 1 0", "user 1 1 0", "user 2 1 0", "user 3 1 3000"}});
  // Each unknown item costs one debug line and its payload is still consumed, which the final
  // message proves by arriving intact.
  c.push_back({"unknown_types_and_events_are_ignored",
               type0(3, 0, 2, 17, 0) + "zz" + type0(3, 0, 1, 0x50, 0) + "q" + control(4, userControl(31, 1)) +
                   type0(3, 0, 2, 20, 0) + "ok",
               {"debug rtmp: ignoring message of unknown type 17", "debug rtmp: ignoring message of unknown type 80",
                "debug rtmp: ignoring user control event 31", msg(3, 20, 0, 0, "ok")}});

  // Violations: one error line, and nothing after it even when valid chunks follow.
  const std::string valid = type0(3, 0, 2, 20, 0) + "ok";
  // Type 3 carries no fields of its own, so a chunk stream without an earlier header gives it
  // nothing to reuse.
  c.push_back({"type3_on_unknown_chunk_stream", type3(9) + valid,
               {"debug rtmp: closing the connection: type-3 chunk on unknown chunk stream 9 at offset 0", "error type-3 chunk on unknown chunk stream 9 at offset 0"}});
  // A type-1 header has no message stream id, so it cannot open a chunk stream.
  c.push_back({"type1_starting_a_chunk_stream", type1(9, 0, 2, 20) + "ok" + valid,
               {"debug rtmp: closing the connection: chunk stream 9 starts without a full header at offset 0", "error chunk stream 9 starts without a full header at offset 0"}});
  c.push_back({"chunk_size_zero", setChunkSize(0) + valid,
               {"debug rtmp: closing the connection: control message 1: chunk size 0 out of range at offset 0", "error control message 1: chunk size 0 out of range at offset 0"}});
  // Without the top bit the value would be 0x80, a legal size of 128, so that bit alone causes the
  // error.
  c.push_back({"chunk_size_top_bit", setChunkSize(0x80000080u) + valid,
               {"debug rtmp: closing the connection: control message 1: chunk size with the top bit set at offset 0", "error control message 1: chunk size with the top bit set at offset 0"}});
  c.push_back({"chunk_size_over_2_to_24", setChunkSize((1u << 24) + 1) + valid,
               {"debug rtmp: closing the connection: control message 1: chunk size 16777217 out of range at offset 0", "error control message 1: chunk size 16777217 out of range at offset 0"}});
  // Offsets in control message errors count inside the payload: the 4-byte read runs out after the
  // two bytes of "ab".
  c.push_back({"short_control_message", control(5, "ab") + valid,
               {"debug rtmp: closing the connection: control message 5: control message shorter than 4 bytes at offset 2", "error control message 5: control message shorter than 4 bytes at offset 2"}});
  // The unfinished chunk takes 12 header bytes and 128 payload bytes, so the offending header
  // starts at offset 140.
  c.push_back({"new_header_before_message_complete", type0(3, 0, 200, 20, 0) + filler(128) + valid,
               {"debug rtmp: closing the connection: new message header on chunk stream 3 before its message was complete at offset 140", "error new message header on chunk stream 3 before its message was complete at offset 140"}});
  {
    std::string many;
    // Ids 3 to 258 fill all 256 places, each with an empty message that is reported before the
    // limit is hit.
    for (std::uint32_t id = 3; id < 3 + 256; ++id) many += type0(id, 0, 0, 18, 1);
    std::vector<std::string> expected;
    for (std::uint32_t id = 3; id < 3 + 256; ++id) expected.push_back(msg(static_cast<int>(id), 18, 1, 0, ""));
    // The offset is taken from the built bytes because header sizes differ: ids from 64 on need a
    // longer basic header.
    const std::string error = "more than 256 chunk streams at offset " + std::to_string(many.size());
    expected.push_back("debug rtmp: closing the connection: " + error);
    expected.push_back("error " + error);
    // Id 400 is not among those used above, so it would be the 257th chunk stream.
    c.push_back({"more_than_256_chunk_streams", many + type0(400, 0, 0, 18, 1), expected, false});
  }
  {
    std::string body = flvTag(8, 1, "ok");
    body += "\x09\x00\x00\xff";  // tag header cut short
    // The offset counts inside the aggregate body, where the first tag ends after 17 bytes. That
    // tag is complete, yet no message is expected from it.
    c.push_back({"aggregate_with_truncated_tag",
                 type0(5, 0, static_cast<std::uint32_t>(body.size()), 22, 1) + body + valid,
                 {"debug rtmp: closing the connection: aggregate message: truncated FLV tag header at offset 17", "error aggregate message: truncated FLV tag header at offset 17"}});
  }
  return c;
}

class ChunkReaderCase : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkReaderCase, GivesTheSameLinesForEverySplit) {
  const ChunkCase& c = GetParam();
  if (!c.everySplit) {
    // The empty list means no cuts, so all the bytes go in at once.
    EXPECT_EQ(feedInPieces(Session::Role::Server, clientHandshakeBytes(), c.bytes, {}), c.expected);
    return;
  }
  // The callback reports each way of feeding whose lines differ. The comparison after it then
  // checks the lines themselves, since all splits could agree on a wrong result.
  const auto lines = linesForAnySplit(Session::Role::Server, clientHandshakeBytes(), c.bytes,
                                      [&](const std::string& how) { ADD_FAILURE() << "differs when fed " << how; });
  EXPECT_EQ(lines, c.expected);
}

// The row's name replaces gtest's running index, so a single case can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ChunkReaderCase, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
