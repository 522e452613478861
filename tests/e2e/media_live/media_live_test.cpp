// The scripted performer goes on air in the real service with the synthetic camera and
// tone; a member connects over RTMPS with the engine's client, plays her stream and sees
// her picture (640 x 480, the test bars, a running clock) and hears Speex sound. Alone on
// air she uploads idle snapshots of that picture, which the site's room list shows.

#include <QDeadlineTimer>
#include <QImage>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "desktop/media/ffmpeg_stream_player.h"
#include "desktop/media/test_picture.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "service/peers/scripted_performer.h"
#include "tests/e2e/service_support/service_fixture.h"

namespace {

using rt::amf0::Value;
using rt::display::Image;
using rt::rtmp::Arguments;

std::uint32_t meanPixel(const Image& image, int x0, int y0, int x1, int y1) {
  std::array<std::uint64_t, 3> sum{};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      for (int c = 0; c < 3; ++c) sum[static_cast<std::size_t>(c)] += (image.pixel(x, y) >> (16 - 8 * c)) & 0xff;
  const std::uint64_t n = static_cast<std::uint64_t>((x1 - x0) * (y1 - y0));
  return static_cast<std::uint32_t>(((sum[0] / n) << 16) | ((sum[1] / n) << 8) | (sum[2] / n));
}

bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift : {16, 8, 0})
    if (std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)) > tolerance) return false;
  return true;
}

// Pixels of a box that one picture shows clearly brighter or darker than the other.
int changedPixels(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  int changed = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) changed += !near(a.pixel(x, y), b.pixel(x, y), 64);
  return changed;
}

class MediaLive : public service_e2e::RoomServiceTest {
 protected:
  // The service again, on new ports, with idle snapshots every `seconds`.
  void restartWithIdleUploadsEvery(int seconds) {
    gateway_.reset();
    ASSERT_EQ(service_->stop(), 0);
    service_->setIdleUploadIntervalSeconds(seconds);
    ASSERT_TRUE(service_->start()) << service_->output();
    connectGateway();
  }

  void TearDown() override {
    stream_.reset();
    member_.reset();
    if (hana_) {
      bool ended = false;
      hana_->onEnded = [&] { ended = true; };
      hana_->stop();
      spinUntil([&] { return ended; });
      hana_.reset();
    }
    ServiceTest::TearDown();
  }

  // The scripted performer hana, run in this process, until she is on air.
  void startHanaOnAir() {
    hana_ = std::make_unique<svc::peers::ScriptedPerformer>(loop_, *transports_, *gateway_, *http_,
                                                            svc::peers::PerformerScript{"hana", "hana-demo-101"},
                                                            [](std::string_view) {});
    hana_->start();
    spinUntil([&] { return hana_->onAir(); });
    ASSERT_TRUE(hana_->onAir());
  }

  Value performerStatus() {
    std::optional<Value> answer;
    gateway_->call("jp.rivu.pelm.gateway.FlashWrapper.getPerformerStatus",
                   {[&](const Value& v) { answer = v; }, [&](const Value&) { answer = Value(); }},
                   {Value(16605), Value(101)});
    spinUntil([&] { return answer.has_value(); });
    return answer.value_or(Value());
  }

  std::unique_ptr<svc::peers::ScriptedPerformer> hana_;
  std::unique_ptr<rt::rtmp::NetConnection> member_;
  std::unique_ptr<rt::rtmp::NetStream> stream_;
};

TEST_F(MediaLive, MemberSeesThePerformersPictureAndHearsHerTone) {
  ASSERT_NO_FATAL_FAILURE(startHanaOnAir());

  Value status;
  spinUntil([&] {
    status = performerStatus();
    return status["status"].asInt() >= 1;
  });
  ASSERT_GE(status["status"].asInt(), 1) << "the performer never became visible";

  // No sound card here: the sound is decoded, not played.
  auto shared = std::make_shared<desk::media::FfmpegStreamPlayer>(loop_, nullptr);
  auto& player = *shared;
  int newFrames = 0;
  player.setFrameListener([&] { ++newFrames; });
  bool registered = false;
  member_ = std::make_unique<rt::rtmp::NetConnection>(loop_, *transports_);
  member_->client().on("registerUserInfo", [&](const Arguments&) { registered = true; });
  for (const char* name : {"updatePoint", "updatePointFreeTime", "updateMemberList", "write", "whisper", "message"})
    member_->client().on(name, [](const Arguments&) {});
  const std::string url = "rtmps://" + status["fcs"].asString() + "/pelm" + status["suffixId"].asString();
  ASSERT_TRUE(member_->connect(url, rt::rtmp::args(16605, 101, 1, "taro", "taro-demo-2001",
                                                   Value::object({{"peeping", Value(false)}, {"FCS", status["fcs"]},
                                                                  {"suffixId", status["suffixId"]},
                                                                  {"is_smartphone", Value(true)},
                                                                  {"hascamera", Value(true)}}))));
  spinUntil([&] { return registered; });
  ASSERT_TRUE(registered);
  stream_ = std::make_unique<rt::rtmp::NetStream>(*member_);
  stream_->setMediaSink(&player);
  stream_->setVolume(0.5);
  stream_->play("101");

  spinUntil([&] { return player.counts().videoFrames >= 4 && player.counts().audioFrames >= 10; });
  const auto counts = player.counts();
  ASSERT_GE(counts.videoFrames, 4u) << counts.audioFrames << " sound frames, " << counts.refusedTags << " refused";
  EXPECT_GE(counts.audioFrames, 10u) << counts.videoFrames << " pictures, " << counts.refusedTags << " refused";
  EXPECT_EQ(counts.refusedTags, 0u);
  EXPECT_GE(counts.videoFramesReceived, counts.videoFrames);
  EXPECT_EQ(newFrames, static_cast<int>(counts.picturesShown));
  EXPECT_DOUBLE_EQ(player.volume(), 0.5);
  const auto first = player.currentFrame();
  ASSERT_TRUE(first);
  ASSERT_EQ(first->width, 640);
  ASSERT_EQ(first->height, 480);
  // The bars right of the marker, above the sweeping block, keep the test colours.
  for (int bar = 2; bar < 8; ++bar) {
    const auto colour = desk::media::kTestBarColours[bar] & 0xffffff;
    EXPECT_TRUE(near(meanPixel(*first, 80 * bar + 8, 4, 80 * bar + 72, 90), colour, 12)) << "bar " << bar;
  }

  // The clock runs: a frame more than a second later shows other digits.
  const std::size_t seen = counts.videoFrames;
  spinUntil([&] { return player.counts().videoFrames >= seen + 10; });
  const auto later = player.currentFrame();
  ASSERT_NE(later, first);
  EXPECT_GT(changedPixels(*first, *later, 0, 330, 640, 470), 100);

  // Shown in the picture as the member's screen shows it.
  auto picture = rt::display::VideoSurface::create("performer", 810, 608);
  picture->attach(shared);
  const std::size_t attached = player.counts().videoFrames;
  spinUntil([&] { return player.counts().videoFrames > attached; });
  ASSERT_TRUE(picture->currentFrame());
  EXPECT_EQ(picture->currentFrame(), player.currentFrame());
  stream_->setMediaSink(nullptr);
}

TEST_F(MediaLive, AloneOnAirThePerformersSnapshotReachesTheRoomList) {
  restartWithIdleUploadsEvery(1);
  ASSERT_NO_FATAL_FAILURE(startHanaOnAir());
  EXPECT_TRUE(hana_->uploadingSnapshots());

  const std::string snapshotUrl = service_->web() + "/performer/idle/101.jpg";
  std::optional<rt::http::Response> snapshot;
  QDeadlineTimer deadline(20'000);
  while (!snapshot && !deadline.hasExpired()) {
    if (auto r = fetch(rt::http::get(snapshotUrl)); r && r->status == 200)
      snapshot = std::move(*r);
    else
      spinUntil([wait = QDeadlineTimer(300)] { return wait.hasExpired(); });
  }
  ASSERT_TRUE(snapshot) << "no idle snapshot within 20 s";

  const QImage decoded = QImage::fromData(QByteArray::fromStdString(snapshot->body), "JPG");
  ASSERT_FALSE(decoded.isNull()) << "not a JPEG";
  ASSERT_EQ(decoded.width(), 320);  // half the 640 x 480 preview
  ASSERT_EQ(decoded.height(), 240);
  const QImage argb = decoded.convertToFormat(QImage::Format_ARGB32);
  Image picture{320, 240, {}};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) picture.pixels.push_back(argb.pixel(x, y));
  // The test bars at half size: not a uniform picture but her camera's.
  for (int bar = 2; bar < 8; ++bar) {
    const auto colour = desk::media::kTestBarColours[bar] & 0xffffff;
    EXPECT_TRUE(near(meanPixel(picture, 40 * bar + 4, 2, 40 * bar + 36, 45), colour, 16)) << "bar " << bar;
  }

  const std::string top = body(service_->web() + "/");
  EXPECT_NE(top.find("src=\"/performer/idle/101.jpg?v="), std::string::npos) << top;
}

}  // namespace
