#pragma once
// Feeds bytes to an engine session and writes down what comes out as text lines, so
// that feeding the same bytes in different pieces can be compared line by line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/debug_output.h"
#include "runtime/net/rtmp/session.h"

namespace rtmp_test {

// Printable payloads are shown as they are; others by length and a checksum.
inline std::string describePayload(std::string_view payload) {
  bool printable = payload.size() <= 64;
  for (unsigned char c : payload) printable = printable && c >= 0x20 && c < 0x7f;
  if (printable) return "'" + std::string(payload) + "'";
  std::uint32_t sum = 2166136261u;
  for (unsigned char c : payload) sum = (sum ^ c) * 16777619u;
  return std::to_string(payload.size()) + "B#" + std::to_string(sum);
}

class SessionRecorder final : public rt::rtmp::Session::Listener {
 public:
  std::vector<std::string> lines;
  bool handshakeDone = false;

  void onHandshakeDone() override { handshakeDone = true; }
  rt::Status onMessage(const rt::rtmp::Message& m) override {
    lines.push_back("msg cs=" + std::to_string(m.chunkStreamId) + " type=" + std::to_string(m.header.typeId) +
                    " stream=" + std::to_string(m.header.streamId) + " ts=" + std::to_string(m.header.timestamp) +
                    " " + describePayload(m.payload));
    return {};
  }
  void onUserControl(const rt::rtmp::UserControlEvent& e) override {
    lines.push_back("user " + std::to_string(static_cast<int>(e.type)) + " " + std::to_string(e.value) + " " +
                    std::to_string(e.bufferMs));
  }
  void onProtocolError(const rt::Error& e) override { lines.push_back("error " + e.describe()); }
};

// Debug output goes into the recorded lines while it lives.
class DebugCapture {
 public:
  explicit DebugCapture(std::vector<std::string>& lines)
      : previous_(rt::setDebugSink([&lines](std::string_view l) { lines.push_back("debug " + std::string(l)); })) {}
  ~DebugCapture() { rt::setDebugSink(std::move(previous_)); }

 private:
  rt::DebugSink previous_;
};

// The lines a fresh session of `role` gives for `prefix` fed whole, then `input` fed in
// the pieces that `cuts` (increasing offsets) mark.
inline std::vector<std::string> feedInPieces(rt::rtmp::Session::Role role, std::string_view prefix,
                                             std::string_view input, const std::vector<std::size_t>& cuts) {
  SessionRecorder recorder;
  DebugCapture capture(recorder.lines);
  rt::rtmp::Session session({role, 0, 7, rt::rtmp::kOutgoingChunkSize}, recorder);
  session.start();
  session.receive(prefix);
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    session.receive(input.substr(from, cut - from));
    from = cut;
  }
  session.receive(input.substr(from));
  return recorder.lines;
}

// Checks that every way of cutting `input` (one byte at a time, and every two-piece
// split) after `prefix` gives the lines of feeding it whole. Returns those lines.
inline std::vector<std::string> linesForAnySplit(rt::rtmp::Session::Role role, std::string_view prefix,
                                                 std::string_view input,
                                                 const std::function<void(const std::string&)>& mismatch) {
  const auto whole = feedInPieces(role, prefix, input, {});
  std::vector<std::size_t> everyByte;
  for (std::size_t i = 1; i < input.size(); ++i) everyByte.push_back(i);
  if (feedInPieces(role, prefix, input, everyByte) != whole) mismatch("one byte at a time");
  for (std::size_t i = 1; i < input.size(); ++i)
    if (feedInPieces(role, prefix, input, {i}) != whole) mismatch("split at " + std::to_string(i));
  return whole;
}

// What a client sends before its first chunk: C0, C1 and C2 (contents do not matter to a server).
inline std::string clientHandshakeBytes() {
  std::string out(1 + 2 * 1536, '\x11');
  out[0] = 3;
  return out;
}

}  // namespace rtmp_test
