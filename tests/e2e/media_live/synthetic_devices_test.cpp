// The synthetic camera and microphone on their threads with the Qt event loop, in real
// time with bounded waits: what a published stream gets from them, and when.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "desktop/media/h264_decoder.h"
#include "desktop/media/synthetic_camera.h"
#include "desktop/media/synthetic_microphone.h"
#include "desktop/runtime/qt_event_loop.h"
#include "runtime/media/avc_tag.h"
#include "runtime/media/speex_tag.h"
#include "tests/e2e/service_support/service_process.h"

namespace {

using rt::rtmp::OwnedFlvTag;

class SyntheticDevices : public ::testing::Test {
 protected:
  SyntheticDevices() { service_e2e::qtApp(); }

  // Runs the Qt loop until `done` holds or `limitMs` has passed.
  static bool waitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }
  static void runFor(int ms) { waitUntil([] { return false; }, ms); }

  rt::rtmp::MediaSource::TagHandler collect() {
    return [this](const rt::rtmp::FlvTag& t) { tags_.push_back({t.type, t.timestamp, std::string(t.payload)}); };
  }

  desk::QtEventLoop loop_;
  std::vector<OwnedFlvTag> tags_;
};

// The picture of the newest key frame after the newest sequence header in `tags`.
rt::display::Image decodeNewestKeyFrame(const std::vector<OwnedFlvTag>& tags) {
  std::size_t header = tags.size();
  for (std::size_t i = 0; i < tags.size(); ++i)
    if (rt::media::parseAvcVideoTag(tags[i].payload)->packetType == rt::media::AvcPacketType::SequenceHeader) header = i;
  if (header + 1 >= tags.size()) return {};
  auto decoder = desk::media::H264Decoder::open();
  auto config = rt::media::parseAvcConfig(rt::media::parseAvcVideoTag(tags[header].payload)->data);
  (*decoder)->configure(*config);
  auto tag = rt::media::parseAvcVideoTag(tags[header + 1].payload);
  auto picture = (*decoder)->decode(*rt::media::splitNalUnits(tag->data, config->nalLengthSize), tag->keyFrame);
  return picture && !picture->empty() ? picture->back().image : rt::display::Image{};
}

TEST_F(SyntheticDevices, CameraStartsWithAHeaderAndAKeyFrameAndFollowsTheCaptureMode) {
  desk::media::SyntheticCamera camera(loop_, "test", rt::media::CameraPosition::Front, 0xffff0000);
  camera.setMode(320, 240, 8, false);
  camera.setQuality(0, 75);
  camera.startCapture(collect());
  ASSERT_TRUE(waitUntil([&] { return tags_.size() >= 3; }));
  auto first = rt::media::parseAvcVideoTag(tags_[0].payload);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->packetType, rt::media::AvcPacketType::SequenceHeader);
  EXPECT_TRUE(rt::rtmp::isVideoKeyFrame(tags_[1].view()));
  EXPECT_EQ(decodeNewestKeyFrame(tags_).width, 320);

  camera.setMode(640, 480, 8, false);  // a new size: a new header and key frame follow
  const std::size_t before = tags_.size();
  ASSERT_TRUE(waitUntil([&] { return decodeNewestKeyFrame(std::vector<OwnedFlvTag>(tags_.begin() + before, tags_.end())).width == 640; }));

  camera.stopCapture();
  runFor(50);  // what was on its way when it stopped
  const std::size_t stopped = tags_.size();
  runFor(400);
  EXPECT_EQ(tags_.size(), stopped);
}

TEST_F(SyntheticDevices, PreviewFramesFlowOnlyWhileSomeoneLooks) {
  desk::media::SyntheticCamera camera(loop_, "test", rt::media::CameraPosition::Back, 0xff00ff00);
  camera.setMode(320, 240, 8);
  auto preview = camera.preview();
  int frames = 0;
  preview->setFrameListener([&] { ++frames; });
  ASSERT_TRUE(waitUntil([&] { return frames >= 2; }));
  ASSERT_TRUE(preview->currentFrame());
  EXPECT_EQ(preview->currentFrame()->width, 320);
  EXPECT_EQ(preview->currentFrame()->pixel(2, 2), 0xff00ff00u);  // the camera's marker
  preview->setFrameListener({});
  runFor(50);
  const auto shown = preview->currentFrame();
  runFor(400);
  EXPECT_EQ(preview->currentFrame(), shown);
  EXPECT_TRUE(tags_.empty());  // a preview alone encodes nothing
}

TEST_F(SyntheticDevices, MicrophoneSendsSpeexUntilItsSilenceLevelHoldsItBack) {
  desk::media::SyntheticMicrophone microphone(loop_, "test");
  EXPECT_EQ(microphone.activityLevel(), -1);
  microphone.setSilenceLevel(0);
  microphone.startCapture(collect());
  ASSERT_TRUE(waitUntil([&] { return tags_.size() >= 10; }));
  for (const auto& tag : tags_) ASSERT_TRUE(rt::media::parseSpeexTag(tag.payload));
  EXPECT_GT(microphone.activityLevel(), 5);
  EXPECT_LE(microphone.activityLevel(), 100);

  microphone.setSilenceLevel(100, 0);  // louder than the tone: nothing more goes out
  runFor(60);
  const std::size_t held = tags_.size();
  runFor(300);
  EXPECT_EQ(tags_.size(), held);
  EXPECT_GT(microphone.activityLevel(), 0);  // still measured

  microphone.stopCapture();
  EXPECT_EQ(microphone.activityLevel(), -1);
}

}  // namespace
