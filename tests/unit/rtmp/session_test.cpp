// The engine's handshake and control layer in both roles.

#include <gtest/gtest.h>

#include "runtime/net/rtmp/session.h"
#include "tests/unit/rtmp/session_recorder.h"
#include "tests/unit/rtmp/wire_builder.h"

namespace {
using namespace rtmp_test;
using rt::rtmp::Session;

// One handshake block of 1536 bytes, the size of C1, C2, S1 and S2 alike. The fill letter tells
// blocks apart in the output.
std::string block(char fill) {
  std::string b(1536, fill);
  b[4] = 9;  // a non-zero version field: the digest form some servers answer with
  return b;
}

// User control event 6 carrying the time `t`. The length 2 is passed because the literal starts
// with a zero byte, which would otherwise end it.
std::string pingRequest(std::uint32_t t) { return control(4, std::string("\x00\x06", 2) + u32(t)); }

TEST(ClientHandshake, SendsThePlainFormAndEchoesS1) {
  SessionRecorder recorder;
  // 12345 has to come back as the first four bytes of C1, and 4096 in the Set Chunk Size that ends
  // the handshake.
  Session client({Session::Role::Client, 12345, 7, 4096}, recorder);
  client.start();
  // takeOutput() hands over only what has gathered since the last call, so each later check sees
  // new bytes alone.
  const std::string c0c1 = client.takeOutput();
  ASSERT_EQ(c0c1.size(), 1537u);
  EXPECT_EQ(c0c1[0], 3);
  EXPECT_EQ(c0c1.substr(1, 4), u32(12345));
  EXPECT_EQ(c0c1.substr(5, 4), std::string(4, '\0'));

  const std::string s1 = block('s');
  // S0 and S1 arrive without S2, which separates sending C2 from finishing the handshake.
  client.receive(std::string(1, '\x03') + s1);
  EXPECT_EQ(client.takeOutput(), s1);  // C2 goes out as soon as S1 is in
  EXPECT_FALSE(recorder.handshakeDone);
  client.receive(block('z'));  // S2 need not echo C1
  EXPECT_TRUE(recorder.handshakeDone);
  // Our chunk size is announced first.
  EXPECT_EQ(client.takeOutput(), setChunkSize(4096));
}

TEST(ClientHandshake, ServerAnswerSplitAnywhereGivesTheSameMessages) {
  // S0 S1 S2 and the server's first messages, as one recorded answer.
  const std::string answer = std::string(1, '\x03') + block('s') + block('t') + control(5, u32(2500000)) +
                             control(6, u32(2500000) + "\x02") + control(4, std::string("\0\0", 2) + u32(0)) +
                             setChunkSize(4096) + type0(3, 0, 300, 20, 0) + filler(300);
  // The answer is 3452 bytes long, so besides the whole and bytewise runs this tries 3451
  // two-piece splits, each on a fresh session. The cuts fall inside handshake blocks, chunk
  // headers and payloads.
  const auto lines = linesForAnySplit(Session::Role::Client, "", answer,
                                      [](const std::string& how) { ADD_FAILURE() << "differs when fed " << how; });
  // The window size, the peer bandwidth and the chunk size are handled within the session and
  // leave no line. The 300-byte payload comes in one chunk, which the reader accepts only because
  // Set Chunk Size 4096 took effect first; the protocol's default is 128.
  EXPECT_EQ(lines, (std::vector<std::string>{"user 0 0 0", "msg cs=3 type=20 stream=0 ts=0 " + describePayload(filler(300))}));
}

TEST(ServerHandshake, AnswersWithS0S1AndAnEchoOfC1) {
  SessionRecorder recorder;
  Session server({Session::Role::Server, 99, 3, 4096}, recorder);
  server.start();
  EXPECT_EQ(server.takeOutput(), "");
  std::string c1(1536, '\0');
  // The byte values repeat only after 256 positions, so an echo shifted by fewer bytes would not
  // match.
  for (std::size_t i = 0; i < c1.size(); ++i) c1[i] = static_cast<char>(i * 7);
  server.receive(std::string(1, '\x03') + c1);
  const std::string answer = server.takeOutput();
  ASSERT_EQ(answer.size(), 1u + 2 * 1536);
  EXPECT_EQ(answer[0], 3);
  EXPECT_EQ(answer.substr(1, 4), u32(99));
  EXPECT_EQ(answer.substr(1 + 1536), c1);
  EXPECT_FALSE(recorder.handshakeDone);
  // This C2 is no copy of S1, yet it completes the handshake: its length counts, not its contents.
  server.receive(std::string(1536, 'c'));
  EXPECT_TRUE(recorder.handshakeDone);
}

TEST(ServerHandshake, RefusesOtherVersions) {
  // Debug output and listener errors go into the same vector, so the order of the two lines is
  // checked too.
  const auto lines = feedInPieces(Session::Role::Server, "", "\x06" + std::string(1536, 'x'), {});
  EXPECT_EQ(lines, (std::vector<std::string>{"debug rtmp: closing the connection: unsupported RTMP version 6 at offset 0",
                                             "error unsupported RTMP version 6 at offset 0"}));
}

// A server-role session past its handshake, whose output the test reads back as a client would.
struct ConnectedServer {
  // Declared before `session`, which is built with a reference to it and is destroyed first.
  SessionRecorder recorder;
  Session session{{Session::Role::Server, 0, 1, 4096}, recorder};
  // The handshake answer and our Set Chunk Size are thrown away here, so a test's first
  // takeOutput() holds only what the test caused.
  ConnectedServer() {
    session.start();
    session.receive(clientHandshakeBytes());
    session.takeOutput();
  }
};

TEST(SessionControl, AnswersPingRequestsWithPingResponses) {
  ConnectedServer s;
  // The answer is event 7 with the same 4242. Its length of 6 is two bytes of event type and four
  // of time.
  s.session.receive(pingRequest(4242));
  // After our Set Chunk Size on chunk stream 2, a type-1 header suffices.
  EXPECT_EQ(s.session.takeOutput(), type1(2, 0, 6, 4) + std::string("\x00\x07", 2) + u32(4242));
}

TEST(SessionControl, AcknowledgesEveryWindowOfBytes) {
  ConnectedServer s;
  // These two messages take 32 bytes, less than the window of 1000 they set, so nothing is
  // acknowledged yet. The larger chunk size lets the next message come without type-3 headers.
  const std::string window = control(5, u32(1000)) + setChunkSize(4096);
  s.session.receive(window);
  EXPECT_EQ(s.session.takeOutput(), "");
  const std::string big = type0(3, 0, 1200, 18, 1) + filler(1200);
  s.session.receive(big);
  // Counting starts after the handshake: 32 + 12 + 1200 = 1244, without the 3073 bytes of C0, C1
  // and C2.
  const std::uint32_t read = static_cast<std::uint32_t>(window.size() + big.size());
  // An Acknowledgement (type 3) with the count of bytes read, on chunk stream 2.
  EXPECT_EQ(s.session.takeOutput(), type1(2, 0, 4, 3) + u32(read));
  s.session.receive(type0(3, 0, 10, 18, 1) + filler(10));
  EXPECT_EQ(s.session.takeOutput(), "") << "less than a window since the last acknowledgement";
}

TEST(SessionControl, AnswersANewPeerBandwidthWithAWindowSize) {
  ConnectedServer s;
  // The fifth byte is the limit type. The second message differs only there, and the unchanged
  // window decides that no answer is due.
  s.session.receive(control(6, u32(5000000) + "\x01"));
  EXPECT_EQ(s.session.takeOutput(), type1(2, 0, 4, 5) + u32(5000000));
  s.session.receive(control(6, u32(5000000) + "\x02"));
  EXPECT_EQ(s.session.takeOutput(), "") << "the same window again needs no answer";
}

TEST(SessionControl, MessagesQueuedBeforeTheHandshakeFollowOurChunkSize) {
  SessionRecorder recorder;
  Session client({Session::Role::Client, 0, 1, 4096}, recorder);
  client.start();
  const std::string big = filler(5000);
  // The message is held back, as the output below is still just C0 and C1. Sent at once, it would
  // land in the middle of the handshake.
  client.send(3, {0, 0, 20, 0}, big);
  const std::string c0c1 = client.takeOutput();
  ASSERT_EQ(c0c1.size(), 1537u);
  client.receive(std::string(1, '\x03') + block('s') + block('t'));
  const std::string out = client.takeOutput();
  // C2, then Set Chunk Size 4096, then the message in two chunks.
  const std::string chunks = out.substr(1536);
  // 5000 bytes make a chunk of 4096 and one of 904. The announcement has to come first, or the
  // peer would look for a new header after 128 bytes.
  EXPECT_EQ(chunks, setChunkSize(4096) + type0(3, 0, 5000, 20, 0) + big.substr(0, 4096) + type3(3) + big.substr(4096));
}

TEST(SessionControl, RefusesToSendAMessageLongerThanTheLengthFieldHolds) {
  ConnectedServer s;
  std::vector<std::string> debug;
  DebugCapture capture(debug);
  s.session.send(3, {0, 0, 9, 1}, std::string(1u << 24, 'x'));
  EXPECT_EQ(s.session.takeOutput(), "");
  EXPECT_EQ(debug, std::vector<std::string>{"debug rtmp: message of 16777216 bytes is too long to send; dropped"});
  s.session.send(3, {0, 0, 9, 1}, std::string((1u << 24) - 1, 'x'));
  // A 12-byte header, the payload, and one type-3 byte before each chunk but the first: 16777215
  // bytes fill 4096 chunks, so 4095 such bytes.
  EXPECT_EQ(s.session.takeOutput().size(), 12 + (1u << 24) - 1 + ((1u << 24) - 2) / 4096);
}

TEST(SessionControl, NoOutputAndNoEventsAfterAViolation) {
  ConnectedServer s;
  // Debug lines join the recorder's own lines. The capture is declared after `s`, so it ends
  // before the vector it writes to.
  DebugCapture capture(s.recorder.lines);
  s.session.receive(setChunkSize(0));
  EXPECT_TRUE(s.session.failed());
  // Neither the ping nor the message may leave a trace: no answer goes out, and the recorded lines
  // stay at the two from the violation.
  s.session.receive(pingRequest(1) + type0(3, 0, 2, 20, 0) + "ok");
  s.session.send(3, {0, 0, 20, 0}, "late");
  EXPECT_EQ(s.session.takeOutput(), "");
  EXPECT_EQ(s.recorder.lines,
            (std::vector<std::string>{"debug rtmp: closing the connection: control message 1: chunk size 0 out of range at offset 0",
                                      "error control message 1: chunk size 0 out of range at offset 0"}));
}

}  // namespace
