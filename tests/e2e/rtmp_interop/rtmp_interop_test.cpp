// Our RTMP client against nginx's RTMP module and the ffmpeg tools, on loopback.

#include <gtest/gtest.h>

#include <QFile>

#include "desktop/rtmp_transport.h"
#include "desktop/runtime/qt_event_loop.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "tests/e2e/rtmp_interop/interop_environment.h"

namespace {
using rt::rtmp::FlvTag;
using rt::rtmp::NetConnection;
using rt::rtmp::NetStatus;
using rt::rtmp::NetStream;
using rt::rtmp::OwnedFlvTag;
using rt::rtmp::TagType;

// Upper limit in milliseconds for a wait on nginx, ffmpeg or the stream, and for the ffprobe run.
// Waits end as soon as their condition holds, so a passing run does not spend it.
constexpr int kLimitMs = 15000;

// Sends the tags of an FLV file at their own times, as a camera and microphone would.
class FlvFileSource final : public rt::rtmp::MediaSource {
 public:
  FlvFileSource(rt::EventLoop& loop, std::vector<FlvTag> tags) : loop_(loop), tags_(std::move(tags)) {}
  ~FlvFileSource() override { stopCapture(); }

  // Every tag gets its own timer, counted from one common start, so lateness does not add up: a
  // tag stamped 500 is due at start + 500 however late the earlier ones ran. The callbacks hold
  // `this`, which is why the destructor cancels them.
  void startCapture(TagHandler handler) override {
    handler_ = std::move(handler);
    const rt::TimeMs start = loop_.now();
    for (std::size_t i = 0; i < tags_.size(); ++i)
      timers_.push_back(loop_.callAt(start + tags_[i].timestamp, [this, i] {
        if (handler_) handler_(tags_[i]);
        ++sent_;
      }));
  }
  // Cancels the ids of timers that have already run as well, since the list is not trimmed as they
  // fire. After an early stop `sent_` stays below the number of tags and done() remains false.
  void stopCapture() override {
    handler_ = nullptr;
    for (auto id : timers_) loop_.cancel(id);
    timers_.clear();
  }
  // True once the last timer has fired. That says nothing about arrival at the far end, so the
  // tests that read a sink wait on the sink as well.
  bool done() const { return sent_ == tags_.size(); }

 private:
  rt::EventLoop& loop_;
  std::vector<FlvTag> tags_;
  TagHandler handler_;
  std::vector<rt::TaskId> timers_;
  std::size_t sent_ = 0;
};

class CollectingSink final : public rt::rtmp::MediaSink {
 public:
  std::vector<OwnedFlvTag> tags;
  // The payload is copied into a string of its own, so the record stays valid after the callback
  // returns.
  void onMediaTag(const FlvTag& tag) override { tags.push_back({tag.type, tag.timestamp, std::string(tag.payload)}); }

  // Video frames: AVC NAL unit packets, without the sequence headers (which a server may
  // repeat) and the end-of-sequence marker.
  std::vector<std::string> videoFrames() const { return framesOf(tags, TagType::Video); }
  std::vector<std::string> audioFrames() const { return framesOf(tags, TagType::Audio); }

  // Received tags and the file's own tags both pass through this filter, so equal results mean the
  // same payload bytes in the same order. Timestamps are dropped here and therefore not compared.
  static std::vector<std::string> framesOf(const std::vector<OwnedFlvTag>& all, TagType type) {
    std::vector<std::string> out;
    for (const auto& t : all) {
      // The length check also keeps the read of `payload[1]` below within the payload.
      if (t.type != type || t.payload.size() < 2) continue;
      // For H.264 the second byte is the packet type: a payload starting 17 01 (hex) is a key
      // frame's picture data and is kept, one starting 17 00 is a sequence header and is dropped.
      if (type == TagType::Video && t.payload[1] != 1) continue;
      out.push_back(t.payload);
    }
    return out;
  }
};

// One client end: a connection and a stream on it, with the status codes of both in a single list
// in order of arrival. The stream is built from the connection, so the connection must be declared
// first. The handlers hold `this`, so a Peer has to stay where it was created.
struct Peer {
  Peer(rt::EventLoop& loop, rt::rtmp::TransportFactory& net) : connection(loop, net), stream(connection) {
    connection.onStatus = [this](const NetStatus& s) { statuses.push_back(s.code); };
    stream.onStatus = [this](const NetStatus& s) { statuses.push_back(s.code); };
  }
  // Searches the whole history, so a code still counts when others have followed it.
  bool has(const std::string& code) const { return std::find(statuses.begin(), statuses.end(), code) != statuses.end(); }
  NetConnection connection;
  NetStream stream;
  std::vector<std::string> statuses;
};

class RtmpInterop : public ::testing::Test {
 protected:
  // Runs once for the suite, so the tests share one nginx and each uses its own stream name.
  // Missing tools and a failed start are only noted here; SetUp turns the first into a skip and
  // the second into a failure for each test.
  static void SetUpTestSuite() {
    const auto missing = interop::missingPackages();
    if (!missing.empty()) {
      std::string list;
      for (const auto& m : missing) list += " " + m;
      skipReason_ = "interop tools missing (Debian packages:" + list + "); ./dev setup installs them";
      return;
    }
    env_ = new interop::Environment;
    startError_ = env_->start();
  }
  static void TearDownTestSuite() {
    delete env_;
    env_ = nullptr;
  }
  void SetUp() override {
    // Has to come first: with tools missing `env_` is still null, and the lines below use it.
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(startError_.empty()) << startError_;
    auto tags = rt::rtmp::parseFlvFile(env_->flvFile());
    ASSERT_TRUE(tags.ok() && !tags->empty()) << "ffmpeg made no test stream";
    // Script tags carry metadata, not frames. Without them the source sends just the audio and
    // video that fileFrames() draws on.
    for (const auto& t : *tags)
      if (t.type != TagType::Script) fileTags_.push_back(t);
  }

  std::string url(int port, const char* scheme = "rtmp") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port) + "/live";
  }
  std::vector<std::string> fileFrames(TagType type) const {
    std::vector<OwnedFlvTag> owned;
    for (const auto& t : fileTags_) owned.push_back({t.type, t.timestamp, std::string(t.payload)});
    return CollectingSink::framesOf(owned, type);
  }

  static inline interop::Environment* env_ = nullptr;
  static inline std::string skipReason_;
  static inline std::string startError_;
  desk::QtEventLoop loop_;
  // Initialised from `loop_`, so it must stay declared after it.
  desk::QtRtmpTransportFactory net_{loop_, ""};
  std::vector<FlvTag> fileTags_;
};

TEST_F(RtmpInterop, OurClientPublishesAndPlaysItBack) {
  FlvFileSource source(loop_, fileTags_);  // outlives the stream it is attached to
  Peer player(loop_, net_), publisher(loop_, net_);
  CollectingSink sink;
  player.stream.setMediaSink(&sink);
  ASSERT_TRUE(player.connection.connect(url(env_->rtmpPort())).ok());
  player.stream.play("ours");
  // The player must be on the stream before anything is published, or it could miss the first
  // frames and the full comparison below would fail.
  ASSERT_TRUE(interop::waitUntil([&] { return player.has("NetStream.Play.Start"); }, kLimitMs)) << env_->log();

  publisher.stream.attachCamera(&source);
  ASSERT_TRUE(publisher.connection.connect(url(env_->rtmpPort())).ok());
  publisher.stream.publish("ours");
  ASSERT_TRUE(interop::waitUntil([&] { return publisher.has("NetStream.Publish.Start"); }, kLimitMs)) << env_->log();
  ASSERT_TRUE(interop::waitUntil([&] { return source.done(); }, kLimitMs));
  const auto video = fileFrames(TagType::Video), audio = fileFrames(TagType::Audio);
  // The wait ends at "at least as many"; the equality checks after it catch frames that are
  // surplus, changed or out of order.
  ASSERT_TRUE(interop::waitUntil([&] { return sink.videoFrames().size() >= video.size() && sink.audioFrames().size() >= audio.size(); }, 5000))
      << sink.videoFrames().size() << " video, " << sink.audioFrames().size() << " audio";
  EXPECT_EQ(sink.videoFrames(), video);
  EXPECT_EQ(sink.audioFrames(), audio);
  // 7 is FLV's codec id for H.264.
  EXPECT_EQ(rt::rtmp::videoCodecId(FlvTag{TagType::Video, 0, sink.videoFrames().front()}), 7);
}

TEST_F(RtmpInterop, OurClientPlaysWhatFfmpegPublishes) {
  Peer player(loop_, net_);
  CollectingSink sink;
  player.stream.setMediaSink(&sink);
  ASSERT_TRUE(player.connection.connect(url(env_->rtmpPort())).ok());
  player.stream.play("theirs");
  ASSERT_TRUE(interop::waitUntil([&] { return player.has("NetStream.Play.Start"); }, kLimitMs)) << env_->log();

  // `-re` sends the file at its own pace and `-c copy` passes the frames on without encoding them
  // again, which is what lets the video be compared byte for byte.
  QProcess& ffmpeg = env_->startBackground(
      "ffmpeg", {"-hide_banner", "-loglevel", "error", "-re", "-i", env_->dir() + "/test.flv", "-c", "copy", "-f", "flv",
                 QString::fromStdString(url(env_->rtmpPort()) + "/theirs")});
  ASSERT_TRUE(interop::waitUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, kLimitMs));
  EXPECT_EQ(ffmpeg.exitCode(), 0) << ffmpeg.readAll().toStdString();
  const auto video = fileFrames(TagType::Video);
  const auto audioCount = fileFrames(TagType::Audio).size();
  // The last audio tags may trail the last video tag through the relay.
  ASSERT_TRUE(interop::waitUntil(
      [&] { return sink.videoFrames().size() >= video.size() && sink.audioFrames().size() >= audioCount; }, 5000))
      << sink.videoFrames().size() << " of " << video.size() << " video frames, " << sink.audioFrames().size()
      << " of " << audioCount << " audio frames";
  EXPECT_EQ(sink.videoFrames(), video);
  // Sound is compared by number of frames only, unlike the video above.
  EXPECT_EQ(sink.audioFrames().size(), audioCount);
  EXPECT_TRUE(rt::rtmp::isVideoKeyFrame(FlvTag{TagType::Video, 0, sink.videoFrames().front()}));
  // 11 is FLV's codec id for Speex.
  EXPECT_EQ(rt::rtmp::audioCodecId(FlvTag{TagType::Audio, 0, sink.audioFrames().front()}), 11);
}

TEST_F(RtmpInterop, FfmpegPlaysWhatWePublish) {
  const QString out = env_->dir() + "/played.flv";
  // `-rw_timeout` is in microseconds, so ffmpeg gives up after 3 s without data. Publishing has to
  // begin within that time, and ffmpeg also ends if the stream merely goes quiet.
  QProcess& ffmpeg = env_->startBackground(
      "ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-rw_timeout", "3000000", "-i",
                 QString::fromStdString(url(env_->rtmpPort()) + "/forffmpeg"), "-c", "copy", "-f", "flv", out});
  // ffmpeg reports no status to the test, so nginx's log line is the sign that it has joined.
  // Publishing earlier could cost it the first frames.
  ASSERT_TRUE(interop::waitUntil([&] { return env_->log().find("play: name='forffmpeg'") != std::string::npos; }, kLimitMs))
      << "ffmpeg did not start playing: " << env_->log();

  FlvFileSource source(loop_, fileTags_);
  Peer publisher(loop_, net_);
  publisher.stream.attachCamera(&source);
  ASSERT_TRUE(publisher.connection.connect(url(env_->rtmpPort())).ok());
  publisher.stream.publish("forffmpeg");
  ASSERT_TRUE(interop::waitUntil([&] { return source.done(); }, kLimitMs));
  publisher.stream.close();
  publisher.connection.close();
  // The file may be probed only after ffmpeg has exited and finished writing it.
  ASSERT_TRUE(interop::waitUntil([&] { return ffmpeg.state() == QProcess::NotRunning; }, 20000)) << "ffmpeg kept playing";

  std::string probe;
  // `-count_frames` makes ffprobe decode the streams and count the frames it gets, and `p=0`
  // leaves out the section name. With 30 video frames the first line reads "h264,30".
  ASSERT_EQ(env_->run("ffprobe", {"-v", "error", "-count_frames", "-show_entries", "stream=codec_name,nb_read_frames",
                                  "-of", "csv=p=0", out},
                      kLimitMs, &probe),
            0)
      << probe;
  const std::string expected = "h264," + std::to_string(fileFrames(TagType::Video).size()) + "\nspeex," +
                               std::to_string(fileFrames(TagType::Audio).size()) + "\n";
  EXPECT_EQ(probe, expected);
}

TEST_F(RtmpInterop, RtmpsIsVerifiedAgainstTheTrustFile) {
  // Declared before the Peer that uses it, so it is destroyed after it.
  desk::QtRtmpTransportFactory trusting(loop_, env_->caFile());
  Peer trusted(loop_, trusting);
  ASSERT_TRUE(trusted.connection.connect(url(env_->rtmpsPort(), "rtmps")).ok());
  trusted.stream.play("anything");
  EXPECT_TRUE(interop::waitUntil([&] { return trusted.has("NetStream.Play.Start"); }, kLimitMs)) << env_->log();
  EXPECT_EQ(trusted.statuses.front(), "NetConnection.Connect.Success");

  // The system store alone does not know the test CA: the connection must fail.
  Peer untrusted(loop_, net_);
  std::string description;
  // Replaces the handler Peer installed, which keeps codes only, so this one must record the code
  // itself besides the description.
  untrusted.connection.onStatus = [&](const NetStatus& s) {
    untrusted.statuses.push_back(s.code);
    description = s.description;
  };
  // ok() holds here although the connection goes on to fail: the outcome arrives through onStatus.
  ASSERT_TRUE(untrusted.connection.connect(url(env_->rtmpsPort(), "rtmps")).ok());
  ASSERT_TRUE(interop::waitUntil([&] { return !untrusted.statuses.empty(); }, kLimitMs));
  // Comparing the whole list also shows that no success was reported before the failure.
  EXPECT_EQ(untrusted.statuses, std::vector<std::string>{"NetConnection.Connect.Failed"});
  // The text tells a refused certificate from other failures, such as a port nobody listens on.
  EXPECT_NE(description.find("certificate not accepted"), std::string::npos) << description;
}

}  // namespace
