// Publishing and playing live streams through a server built from the engine's server
// role, with fake camera, microphone and player sinks standing in for the media layer.

#include <gtest/gtest.h>

#include "runtime/net/rtmp/command_message.h"
#include "tests/unit/rtmp/rtmp_fixture.h"

namespace {
using namespace rtmp_test;
using rt::rtmp::FlvTag;
using rt::rtmp::MediaSink;
using rt::rtmp::MediaSource;
using rt::rtmp::NetStatus;
using rt::rtmp::NetStream;
using rt::rtmp::OwnedFlvTag;
using rt::rtmp::TagType;

// Holding a handler is what capturing means here. A tag emitted before the start or after the stop
// is dropped, so tests may call emit() at any moment.
class FakeSource final : public MediaSource {
 public:
  bool capturing() const { return static_cast<bool>(handler_); }
  void startCapture(TagHandler handler) override { handler_ = std::move(handler); }
  void stopCapture() override { handler_ = nullptr; }
  void emit(TagType type, std::uint32_t ts, std::string payload) {
    if (handler_) handler_(FlvTag{type, ts, payload});
  }

 private:
  TagHandler handler_;
};

// The volume starts at -1, outside the range of 0 to 1, so a test can tell a volume that was set
// from one that never arrived. Payloads are copied into strings of their own and can be examined
// after the delivering call has ended.
class FakeSink final : public MediaSink {
 public:
  std::vector<OwnedFlvTag> tags;
  double volume = -1;
  void onMediaTag(const FlvTag& tag) override { tags.push_back({tag.type, tag.timestamp, std::string(tag.payload)}); }
  void setVolume(double v) override { volume = v; }
};

// H.264 in FLV: the first byte is frame type << 4 | codec 7; the second the packet type.
std::string avcSequenceHeader() { return std::string("\x17\x00\x00\x00\x00\x01\x64", 7); }
// 0x17 is frame type 1, a key frame, and 0x27 below is type 2, an inter frame. Packet type 1 and
// three zero bytes of composition time follow. The length of 5 is given because the string would
// otherwise end at its first zero byte. The final byte n identifies the frame in describe().
std::string avcKeyFrame(char n) { return std::string("\x17\x01\x00\x00\x00", 5) + n; }
std::string avcInterFrame(char n) { return std::string("\x27\x01\x00\x00\x00", 5) + n; }
// The high four bits of 0xb6 are 11, the FLV sound format for Speex.
std::string speexFrame(char n) { return std::string("\xb6", 1) + n; }

// The stream is declared after the client and so is destroyed before it, while the connection it
// was made on still exists.
struct StreamClient {
  std::unique_ptr<RtmpFixture::Client> client;
  std::unique_ptr<NetStream> stream;
  std::vector<std::string> statuses;
};

// The object lives on the heap because onStatus keeps a raw pointer to it. Returning the
// unique_ptr moves only the owner, so that pointer stays valid for as long as the caller keeps the
// result.
std::unique_ptr<StreamClient> streamClient(RtmpFixture& f) {
  auto s = std::make_unique<StreamClient>();
  s->client = f.connect();
  s->stream = std::make_unique<NetStream>(*s->client->connection);
  s->stream->onStatus = [sp = s.get()](const NetStatus& st) { sp->statuses.push_back(st.code); };
  return s;
}

// Each tag becomes "type@time:last byte", with 9 for video and 8 for audio. The sequence header
// ends in 0x64 and reads "9@0:100". The cast to unsigned keeps bytes above 127 from printing as
// negative, and a payload must not be empty, since its last byte is read.
std::vector<std::string> describe(const std::vector<OwnedFlvTag>& tags) {
  std::vector<std::string> out;
  for (const auto& t : tags)
    out.push_back(std::to_string(static_cast<int>(t.type)) + "@" + std::to_string(t.timestamp) + ":" +
                  std::to_string(static_cast<unsigned char>(t.payload.back())));
  return out;
}

TEST(NetStream, PublishStartsTheAttachedSourcesAndPlayersGetTheTags) {
  RtmpFixture f;
  FakeSource camera, microphone;
  auto performer = streamClient(f);
  performer->stream->attachCamera(&camera);
  performer->stream->attachAudio(&microphone);
  performer->stream->publish("5150");
  EXPECT_FALSE(camera.capturing()) << "nothing is sent before the server says the publish started";
  f.loop.runPending();
  EXPECT_EQ(performer->statuses, std::vector<std::string>{"NetStream.Publish.Start"});
  EXPECT_TRUE(camera.capturing());
  EXPECT_TRUE(microphone.capturing());

  // This player joins before the first tag, so nothing is held back or shifted: all four tags
  // arrive in the order sent and with the publisher's times.
  auto member = streamClient(f);
  FakeSink sink;
  member->stream->setMediaSink(&sink);
  member->stream->setVolume(0.5);
  member->stream->play("5150");
  f.loop.runPending();
  EXPECT_EQ(member->statuses, (std::vector<std::string>{"NetStream.Play.Reset", "NetStream.Play.Start"}));
  EXPECT_EQ(sink.volume, 0.5);

  camera.emit(TagType::Video, 0, avcSequenceHeader());
  camera.emit(TagType::Video, 0, avcKeyFrame(1));
  microphone.emit(TagType::Audio, 20, speexFrame(2));
  camera.emit(TagType::Video, 66, avcInterFrame(3));
  f.loop.runPending();
  EXPECT_EQ(describe(sink.tags), (std::vector<std::string>{"9@0:100", "9@0:1", "8@20:2", "9@66:3"}));
}

TEST(NetStream, LatePlayerGetsTheSequenceHeaderThenWaitsForAKeyFrame) {
  RtmpFixture f;
  FakeSource camera;
  auto performer = streamClient(f);
  performer->stream->attachCamera(&camera);
  performer->stream->publish("5150");
  f.loop.runPending();
  camera.emit(TagType::Video, 0, avcSequenceHeader());
  camera.emit(TagType::Video, 0, avcKeyFrame(1));
  camera.emit(TagType::Video, 66, avcInterFrame(2));
  f.loop.runPending();

  auto late = streamClient(f);
  FakeSink sink;
  late->stream->setMediaSink(&sink);
  late->stream->play("5150");
  f.loop.runPending();
  // Inter frame 3 builds on pictures the late player never received, so it is dropped. Key frame 4
  // is the first he can decode and arrives at 200 - 66 = 134, and frame 5 follows at 266 - 66 =
  // 200.
  camera.emit(TagType::Video, 133, avcInterFrame(3));
  camera.emit(TagType::Video, 200, avcKeyFrame(4));
  camera.emit(TagType::Video, 266, avcInterFrame(5));
  f.loop.runPending();
  // His stream's times count from when he joined (at her 66).
  EXPECT_EQ(describe(sink.tags), (std::vector<std::string>{"9@0:100", "9@134:4", "9@200:5"}));
}

// He joins at the publisher's 216'223, hours of metadata age away from zero. What the server kept
// for him is stamped 0, and key frame 4 arrives at 216'323 - 216'223 = 100.
TEST(NetStream, LatePlayerGetsTheMetadataAtHisStreamsTimeZero) {
  RtmpFixture f;
  FakeSource camera;
  auto performer = streamClient(f);
  performer->stream->attachCamera(&camera);
  performer->stream->publish("5150");
  f.loop.runPending();
  auto metadata = rt::rtmp::encodeData(
      {rt::amf0::Value("@setDataFrame"), rt::amf0::Value("onMetaData"),
       rt::amf0::Value::ecmaArray({{"width", rt::amf0::Value(640)}, {"height", rt::amf0::Value(480)}})});
  ASSERT_TRUE(metadata);
  camera.emit(TagType::Script, 0, *metadata);
  camera.emit(TagType::Video, 0, avcSequenceHeader());
  camera.emit(TagType::Video, 216'200, avcKeyFrame(1));
  camera.emit(TagType::Video, 216'223, avcInterFrame(2));
  f.loop.runPending();

  auto late = streamClient(f);
  FakeSink sink;
  double width = 0;
  late->stream->client().on("onMetaData", [&](const rt::rtmp::Arguments& a) { width = a.empty() ? 0 : a[0]["width"].asNumber(0); });
  late->stream->setMediaSink(&sink);
  late->stream->play("5150");
  f.loop.runPending();
  // Taken as unsigned 32-bit numbers, 216'190 - 216'223 would wrap to 4'294'967'263. This inter
  // frame comes before a key frame and must not show up in the sink or disturb the times after it.
  camera.emit(TagType::Video, 216'190, avcInterFrame(3));  // a tag a little older than his start
  camera.emit(TagType::Video, 216'323, avcKeyFrame(4));
  f.loop.runPending();
  ASSERT_EQ(sink.tags.size(), 3u) << "metadata, sequence header, key frame";
  EXPECT_EQ(sink.tags[0].type, TagType::Script);
  EXPECT_EQ(sink.tags[0].timestamp, 0u);
  EXPECT_EQ(width, 640) << "the publisher's @setDataFrame reaches him as onMetaData";
  EXPECT_EQ(describe({sink.tags[1], sink.tags[2]}), (std::vector<std::string>{"9@0:100", "9@100:4"}));
}

// Making the second client runs the loop, so the first publish reaches the server well before the
// second one. The loser gets a status and the holder of the name notices nothing.
TEST(NetStream, SecondPublisherOfANameGetsBadName) {
  RtmpFixture f;
  auto first = streamClient(f);
  first->stream->publish("5150");
  auto second = streamClient(f);
  second->stream->publish("5150");
  f.loop.runPending();
  EXPECT_EQ(first->statuses, std::vector<std::string>{"NetStream.Publish.Start"});
  EXPECT_EQ(second->statuses, std::vector<std::string>{"NetStream.Publish.BadName"});
}

TEST(NetStream, DetachedCameraStopsWhilePublishingGoesOn) {
  RtmpFixture f;
  FakeSource camera, microphone;
  auto performer = streamClient(f);
  performer->stream->attachCamera(&camera);
  performer->stream->attachAudio(&microphone);
  performer->stream->publish("5150");
  f.loop.runPending();
  performer->stream->attachCamera(nullptr);
  performer->stream->attachAudio(nullptr);
  EXPECT_FALSE(camera.capturing());
  EXPECT_FALSE(microphone.capturing());
  EXPECT_TRUE(performer->stream->publishing());
  // The publish has already started, so attaching starts the capture at once, without a round trip
  // to the server.
  performer->stream->attachCamera(&camera);
  EXPECT_TRUE(camera.capturing());
}

// Only the last status is compared for the player, because the answers to play() come before the
// notices.
TEST(NetStream, ClosingThePublisherTellsThePlayers) {
  RtmpFixture f;
  auto performer = streamClient(f);
  performer->stream->publish("5150");
  auto member = streamClient(f);
  member->stream->play("5150");
  f.loop.runPending();
  performer->stream->close();
  f.loop.runPending();
  EXPECT_EQ(member->statuses.back(), "NetStream.Play.UnpublishNotify");
  EXPECT_EQ(performer->statuses, std::vector<std::string>{"NetStream.Publish.Start"}) << "a closed stream hears no more";
  // A new publisher of the name is welcome, and the waiting player hears of it.
  auto again = streamClient(f);
  again->stream->publish("5150");
  f.loop.runPending();
  EXPECT_EQ(again->statuses, std::vector<std::string>{"NetStream.Publish.Start"});
  EXPECT_EQ(member->statuses.back(), "NetStream.Play.PublishNotify");
}

// A publish() made too early is kept and sent once the connection is up. The stream id is given by
// the server, and 0 belongs to the connection itself, so a nonzero id shows that the stream was
// really created.
TEST(NetStream, StreamMadeBeforeTheConnectStartsAfterIt) {
  RtmpFixture f;
  rt::rtmp::NetConnection c(f.loop, f.network);
  NetStream stream(c);
  std::vector<std::string> statuses;
  stream.onStatus = [&](const NetStatus& s) { statuses.push_back(s.code); };
  stream.publish("77");
  ASSERT_TRUE(c.connect("rtmp://127.0.0.1/pelm1").ok());
  f.loop.runPending();
  EXPECT_EQ(statuses, std::vector<std::string>{"NetStream.Publish.Start"});
  EXPECT_NE(stream.streamId(), 0u);
}

// The volume is set before there is a sink, so attaching one has to hand over the stored value,
// already cut from 2.0 to 1.0. With a sink in place a change reaches it directly, and -1 arrives
// as 0.0.
TEST(NetStream, VolumeIsClampedAndPassedToTheSink) {
  RtmpFixture f;
  auto member = streamClient(f);
  FakeSink sink;
  member->stream->setVolume(2.0);
  member->stream->setMediaSink(&sink);
  EXPECT_EQ(sink.volume, 1.0);
  member->stream->setVolume(-1);
  EXPECT_EQ(sink.volume, 0.0);
}

}  // namespace
