// The member's played stream (the FFmpeg player, its speaker on a private PulseAudio)
// against publishers we did not write: the ffmpeg command-line tool publishes generated
// test streams (H.264 with B-frames, and AAC, MP3, Nellymoser or Speex; one with a size
// change) to the stand-in's media server and to nginx's RTMP module. Each case checks the
// pictures (in presentation order, each showing the frame its time says, the new size
// followed), the sound (decoded at the rate and channels published and handed to the
// speaker) and how far picture times were from the sound heard when they were shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "desktop/media/ffmpeg_stream_player.h"
#include "desktop/rtmp_transport.h"
#include "desktop/runtime/qt_event_loop.h"
#include "runtime/display/video_surface.h"
#include "runtime/media/avc_tag.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "tests/e2e/rtmp_interop/interop_environment.h"
#include "tests/e2e/service_support/service_process.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/temp_folder.h"

namespace {

using rt::amf0::Value;
using rt::rtmp::FlvTag;
using rt::rtmp::NetConnection;
using rt::rtmp::NetStatus;
using rt::rtmp::NetStream;

constexpr int kFrameMs = 40;        // 25 pictures a second
constexpr int kMarkerSteps = 40;    // the marker moves 8 pixels a frame and starts again after 40
constexpr int kLimitMs = 20'000;
// How far a picture's time may be from the sound heard when it is shown: a picture
// interval and the clock's reading period, with room for a loaded machine.
constexpr std::int64_t kSyncBoundMs = 120;
// Of the pictures shown, how many at least were placed against the sound heard: the speaker
// plays from its first sound, and a loaded machine may stall it for a moment.
constexpr double kShownWithSoundShare = 0.9;

enum class Publisher { StandIn, Nginx };

struct PlayCase {
  const char* name;
  Publisher publisher;
  const char* audioCodec;  // an ffmpeg encoder
  int sampleRate;
  int channels;
  bool sizeChange;  // 320x240 for 2 s, then 480x360
};
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

// testsrc2 with a white marker on a black strip at the bottom, 8 pixels further right in
// each frame, so a picture tells which frame it is.
QString markedPicture(int width, int height) {
  return QStringLiteral(
             "testsrc2=size=%1x%2:rate=25,drawbox=x=0:y=ih-16:w=iw:h=16:color=black:t=fill[bg];"
             "color=white:size=8x16:rate=25[dot];[bg][dot]overlay=x='mod(n,40)*8':y=H-16:shortest=1[out0]")
      .arg(width)
      .arg(height);
}

// The marker's step in a picture, or -1 when there is none.
int markerOf(const rt::display::Image& image) {
  const int y = image.height - 8;
  int first = -1, last = -1;
  for (int x = 0; x < image.width; ++x) {
    const auto p = image.pixel(x, y);
    if (((p >> 16) & 0xff) > 160 && ((p >> 8) & 0xff) > 160 && (p & 0xff) > 160) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return first < 0 ? -1 : (first + last) / 2 / 8;
}

struct ShownPicture {
  std::int64_t timeMs;
  int width;
  int height;
  int marker;
};

// Passes the tags on to the player and notes the composition offsets that B-frames need.
class CompositionWatch final : public rt::rtmp::MediaSink {
 public:
  explicit CompositionWatch(rt::rtmp::MediaSink& player) : player_(player) {}
  void onMediaTag(const FlvTag& tag) override {
    if (tag.type == rt::rtmp::TagType::Video)
      if (auto v = rt::media::parseAvcVideoTag(tag.payload); v && v->packetType == rt::media::AvcPacketType::Nalu)
        offsets.insert(v->compositionTime);
    player_.onMediaTag(tag);
  }
  void setVolume(double v) override { player_.setVolume(v); }
  std::set<std::int32_t> offsets;

 private:
  rt::rtmp::MediaSink& player_;
};

class PlayedStreamInterop : public ::testing::TestWithParam<PlayCase> {
 protected:
  static void SetUpTestSuite() {
    desk_test::application();
    const auto missing = interop::missingPackages();
    if (!missing.empty()) {
      skipReason_ = "interop tools missing (Debian packages:";
      for (const auto& m : missing) skipReason_ += " " + m;
      skipReason_ += "); ./dev setup installs them";
      return;
    }
    speaker_ = new testing_support::PulseAudioServer();  // before anything opens a sound device
    env_ = new interop::Environment;
    startError_ = env_->start();
  }
  static void TearDownTestSuite() {
    delete env_;
    delete speaker_;
    env_ = nullptr;
    speaker_ = nullptr;
  }
  void SetUp() override {
    if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
    ASSERT_TRUE(startError_.empty()) << startError_;
  }
  void TearDown() override {
    if (stream_) stream_->setMediaSink(nullptr);
    stream_.reset();
    member_.reset();
    desk_test::runEventsFor(50);  // sockets closed above are deleted by Qt's later events
    if (service_) {
      EXPECT_EQ(service_->stop(), 0);
    }
  }

  QStringList videoArgs() const {
    return {"-c:v", "libx264", "-preset", "veryfast", "-threads", "1", "-bf", "2", "-g", "25", "-pix_fmt", "yuv420p"};
  }
  QStringList audioArgs(const PlayCase& c) const {
    return {"-c:a", c.audioCodec, "-ar", QString::number(c.sampleRate), "-ac", QString::number(c.channels)};
  }
  QStringList tone(const PlayCase& c) const {
    return {"-re", "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:sample_rate=%1").arg(c.sampleRate)};
  }

  // The ffmpeg arguments that publish the case's stream to `url` (after `outputArgs`).
  QStringList publishArgs(const PlayCase& c, const QString& url, const QStringList& outputArgs) {
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin"};
    if (c.sizeChange) {
      // Two pieces of different sizes, one after the other: the flv muxer writes a new
      // sequence header where the parameter sets change.
      const QString first = env_->dir() + "/first.ts", second = env_->dir() + "/second.ts";
      struct Piece {
        QString file;
        int width, height;
        QString offset;
      };
      for (const Piece& p : {Piece{first, 320, 240, "0"}, Piece{second, 480, 360, "2.2"}})
        EXPECT_EQ(env_->run("ffmpeg",
                            QStringList{"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                        markedPicture(p.width, p.height), "-t", "2"} +
                                videoArgs() + QStringList{"-output_ts_offset", p.offset, "-f", "mpegts", p.file},
                            60'000),
                  0);
      args += QStringList{"-re", "-i", "concat:" + first + "|" + second} + tone(c) +
              QStringList{"-t", "4.2", "-c:v", "copy", "-bsf:v", "extract_extradata"};
    } else {
      args += QStringList{"-re", "-f", "lavfi", "-i", markedPicture(320, 240)} + tone(c) + QStringList{"-t", "4"} +
              videoArgs();
    }
    return args + audioArgs(c) + outputArgs + QStringList{"-f", "flv", url};
  }

  // A member in the stand-in's room 101 once ffmpeg is on air there as its performer.
  bool enterStandInRoom() {
    member_.reset();
    registered_ = refused_ = false;
    member_ = std::make_unique<NetConnection>(loop_, *transports_);
    member_->client().on("registerUserInfo", [this](const rt::rtmp::Arguments&) { registered_ = true; });
    for (const char* name : {"updatePoint", "updatePointFreeTime", "updateMemberList", "reloadMainMemberCode", "message"})
      member_->client().on(name, [](const rt::rtmp::Arguments&) {});
    member_->onStatus = [this](const NetStatus& s) { refused_ = s.code != "NetConnection.Connect.Success"; };
    const std::string fcs = "127.0.0.1:" + std::to_string(service_->rtmpsPort());
    if (!member_->connect("rtmps://" + fcs + "/pelm",
                          rt::rtmp::args(16605, 101, 1, "taro", "taro-demo-2001",
                                         Value::object({{"peeping", Value(false)}, {"FCS", Value(fcs)},
                                                        {"suffixId", Value("")}, {"is_smartphone", Value(true)},
                                                        {"hascamera", Value(true)}}))))
      return false;
    interop::waitUntil([&] { return registered_ || refused_; }, 5000);
    return registered_;
  }

  static inline interop::Environment* env_ = nullptr;
  static inline testing_support::PulseAudioServer* speaker_ = nullptr;
  static inline std::string skipReason_;
  static inline std::string startError_;
  desk::QtEventLoop loop_;
  testing_support::TempFolder serviceDir_;
  std::unique_ptr<service_e2e::ServiceProcess> service_;
  std::unique_ptr<desk::QtRtmpTransportFactory> transports_;
  std::unique_ptr<NetConnection> member_;
  bool registered_ = false, refused_ = false;  // the member's latest connect
  std::unique_ptr<NetStream> stream_;
};

TEST_P(PlayedStreamInterop, PicturesInOrderSoundAtItsRateAndBothTogether) {
  const PlayCase& c = GetParam();
  auto player = std::make_shared<desk::media::FfmpegStreamPlayer>(
      loop_, [](int rate, int channels) { return desk::media::AudioOutput::openDefault(rate, channels); });
  CompositionWatch watch(*player);
  std::vector<ShownPicture> shown;
  player->setFrameListener([&] {
    const auto frame = player->currentFrame();
    shown.push_back({player->currentFrameTimeMs(), frame->width, frame->height, markerOf(*frame)});
  });

  QProcess* ffmpeg = nullptr;
  if (c.publisher == Publisher::Nginx) {
    transports_ = std::make_unique<desk::QtRtmpTransportFactory>(loop_, "");
    member_ = std::make_unique<NetConnection>(loop_, *transports_);
    std::vector<std::string> statuses;
    ASSERT_TRUE(member_->connect("rtmp://127.0.0.1:" + std::to_string(env_->rtmpPort()) + "/live").ok());
    stream_ = std::make_unique<NetStream>(*member_);
    stream_->onStatus = [&](const NetStatus& s) { statuses.push_back(s.code); };
    stream_->setMediaSink(&watch);
    stream_->play(c.name);
    ASSERT_TRUE(interop::waitUntil([&] { return !statuses.empty(); }, kLimitMs)) << env_->log();
    ffmpeg = &env_->startBackground(
        "ffmpeg", publishArgs(c, QStringLiteral("rtmp://127.0.0.1:%1/live/%2").arg(env_->rtmpPort()).arg(c.name), {}));
  } else {
    // The stand-in lets members in only once the performer is on air: the member joins late.
    service_ = std::make_unique<service_e2e::ServiceProcess>(serviceDir_.path().string());
    ASSERT_TRUE(service_->start()) << service_->output();
    transports_ = std::make_unique<desk::QtRtmpTransportFactory>(loop_, service_e2e::trustFile());
    const QStringList performer{"-rtmp_conn", "N:16605 N:101 N:0 S:hana S:hana-demo-101 O:1 NB:isStealth:0 O:0",
                                "-tls_verify", "1", "-ca_file", QString::fromStdString(service_e2e::trustFile())};
    ffmpeg = &env_->startBackground(
        "ffmpeg", publishArgs(c, QStringLiteral("rtmps://127.0.0.1:%1/pelm/101").arg(service_->rtmpsPort()), performer));
    ASSERT_TRUE(interop::waitUntil([&] { return enterStandInRoom() || ffmpeg->state() == QProcess::NotRunning; }, kLimitMs));
    ASSERT_TRUE(member_ && ffmpeg->state() != QProcess::NotRunning) << ffmpeg->readAll().toStdString();
    stream_ = std::make_unique<NetStream>(*member_);
    stream_->setMediaSink(&watch);
    stream_->play("101");
  }
  stream_->setVolume(0.5);
  ASSERT_TRUE(interop::waitUntil([&] { return ffmpeg->state() == QProcess::NotRunning; }, kLimitMs));
  EXPECT_EQ(ffmpeg->exitCode(), 0) << ffmpeg->readAll().toStdString();
  desk_test::runEventsFor(600);  // what was still on its way and in the jitter buffer

  const auto counts = player->counts();
  const std::size_t published = 100;  // 4 s at 25 frames a second
  std::cout << "[ played   ] " << c.name << ": " << counts.videoFrames << " of " << published << " pictures decoded, "
            << counts.picturesShown << " shown, " << counts.picturesDropped << " dropped; " << counts.audioSamples
            << " samples at " << counts.audioSampleRate << " Hz x " << counts.audioChannels << ", "
            << counts.samplesToSpeaker << " to the speaker; " << counts.picturesWithSound
            << " pictures shown with sound heard, worst offset " << counts.worstSoundOffsetMs << " ms" << std::endl;
  EXPECT_EQ(counts.refusedTags, 0u);
  EXPECT_GT(counts.videoFrames, published / 2);
  EXPECT_GT(counts.picturesShown, published / 2);
  EXPECT_GT(counts.audioFrames, 0u);
  EXPECT_GT(counts.audioSamples, 0u);
  EXPECT_EQ(counts.audioSampleRate, c.sampleRate);
  EXPECT_EQ(counts.audioChannels, c.channels);
  EXPECT_GT(watch.offsets.size(), 1u) << "the stream had no B-frames";

  // Pictures in presentation order, each showing the frame its time says; a size change
  // starts the frame count again.
  ASSERT_FALSE(shown.empty());
  std::vector<std::pair<int, int>> sizes;
  std::size_t pieceStart = 0, misplaced = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const auto& p = shown[i];
    if (i > 0) {
      EXPECT_GT(p.timeMs, shown[i - 1].timeMs) << "picture " << i;
    }
    if (sizes.empty() || sizes.back() != std::pair{p.width, p.height}) {
      sizes.push_back({p.width, p.height});
      pieceStart = i;
    }
    const auto& first = shown[pieceStart];
    const auto frames = (p.timeMs - first.timeMs) / kFrameMs;
    misplaced += p.marker < 0 || (p.marker - first.marker + kMarkerSteps) % kMarkerSteps != frames % kMarkerSteps;
  }
  EXPECT_EQ(misplaced, 0u) << "of " << shown.size() << " pictures";
  const std::vector<std::pair<int, int>> expected =
      c.sizeChange ? std::vector<std::pair<int, int>>{{320, 240}, {480, 360}} : std::vector<std::pair<int, int>>{{320, 240}};
  EXPECT_EQ(sizes, expected);
  // The member's picture shows the stream at its newest size.
  auto surface = rt::display::VideoSurface::create("performer", 810, 608);
  surface->attach(player);
  ASSERT_TRUE(surface->currentFrame());
  EXPECT_EQ(surface->currentFrame()->width, expected.back().first);

  // The sound reached the speaker and was the pictures' clock, picture and sound together.
  if (!speaker_->running()) GTEST_SKIP() << "no PulseAudio server: the sound was decoded, not played";
  EXPECT_GT(counts.samplesToSpeaker, 0u);
  EXPECT_GE(static_cast<double>(counts.picturesWithSound), kShownWithSoundShare * counts.picturesShown)
      << counts.picturesWithSound << " of " << counts.picturesShown << " pictures shown with sound heard";
  EXPECT_LE(counts.worstSoundOffsetMs, kSyncBoundMs);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PlayedStreamInterop,
    ::testing::Values(PlayCase{"NginxAac", Publisher::Nginx, "aac", 48000, 2, false},
                      PlayCase{"NginxMp3", Publisher::Nginx, "libmp3lame", 44100, 2, false},
                      PlayCase{"NginxNellymoser", Publisher::Nginx, "nellymoser", 22050, 1, false},
                      PlayCase{"NginxSpeex", Publisher::Nginx, "libspeex", 16000, 1, false},
                      PlayCase{"NginxSizeChange", Publisher::Nginx, "aac", 44100, 2, true},
                      PlayCase{"StandInAac", Publisher::StandIn, "aac", 48000, 2, false},
                      PlayCase{"StandInMp3", Publisher::StandIn, "libmp3lame", 44100, 2, false},
                      PlayCase{"StandInNellymoser", Publisher::StandIn, "nellymoser", 22050, 1, false},
                      PlayCase{"StandInSpeex", Publisher::StandIn, "libspeex", 16000, 1, false},
                      PlayCase{"StandInSizeChange", Publisher::StandIn, "aac", 44100, 2, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
