// A server answer recorded from nginx's RTMP module (digest-form handshake, connect and
// play answers, metadata, then H.264 and Speex media), fed to the client engine whole,
// byte by byte and split in two at every offset.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/net/rtmp/command_message.h"
#include "tests/unit/rtmp/session_recorder.h"

namespace {
using namespace rtmp_test;
using rt::rtmp::Session;

std::string readRecording(const char* name) {
  const char* root = std::getenv("LUMO_SOURCE_DIR");
  std::ifstream in(std::string(root ? root : ".") + "/tests/unit/rtmp/" + name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// What the messages say: command names with their status codes, data handler names,
// and the media as "video"/"audio" with the FLV codec id.
class Summary final : public Session::Listener {
 public:
  std::vector<std::string> lines;
  rt::Status onMessage(const rt::rtmp::Message& m) override {
    using rt::rtmp::MessageType;
    if (m.type() == MessageType::Command) {
      auto c = rt::rtmp::decodeCommand(m.payload);
      if (!c) return c.error();
      const std::string code = c->args.empty() ? "" : c->args[0]["code"].asString();
      lines.push_back("command " + c->name + (code.empty() ? "" : " " + code));
    } else if (m.type() == MessageType::Data) {
      auto values = rt::rtmp::decodeData(m.payload);
      if (!values) return values.error();
      lines.push_back("data " + values->at(0).asString());
    } else if (m.type() == MessageType::Video || m.type() == MessageType::Audio) {
      const auto first = static_cast<unsigned char>(m.payload.empty() ? 0 : m.payload[0]);
      const std::string line = m.type() == MessageType::Video ? "video " + std::to_string(first & 0x0f)
                                                              : "audio " + std::to_string(first >> 4);
      if (lines.empty() || lines.back().rfind(line, 0) != 0) lines.push_back(line + " x1");
      else lines.back() = line + " x" + std::to_string(std::stoi(lines.back().substr(line.size() + 2)) + 1);
    }
    return {};
  }
  void onProtocolError(const rt::Error& e) override { lines.push_back("error " + e.describe()); }
};

TEST(RecordedExchange, NginxPlayAnswerGivesTheSameEventsForEverySplit) {
  const std::string recording = readRecording("nginx_play_answer.bin");
  ASSERT_EQ(recording.size(), 8073u);
  const auto lines = linesForAnySplit(Session::Role::Client, "", recording,
                                      [](const std::string& how) { ADD_FAILURE() << "differs when fed " << how; });
  EXPECT_EQ(lines.size(), 20u);  // 18 messages and two user control events

  Summary summary;
  Session client({Session::Role::Client, 0, 1, 4096}, summary);
  client.start();
  client.receive(recording);
  EXPECT_FALSE(client.failed());
  // A message cut off by the end of the recording does not appear.
  EXPECT_EQ(summary.lines, (std::vector<std::string>{"command _result NetConnection.Connect.Success", "command _result",
                                                     "command onStatus NetStream.Play.Start", "data |RtmpSampleAccess",
                                                     "data onMetaData", "video 7 x3", "audio 11 x1", "video 7 x1",
                                                     "audio 11 x3", "video 7 x1", "audio 11 x4", "video 7 x1"}));
}

}  // namespace
