// The played-stream side refuses what it cannot read before any decoding: each bad tag is
// counted and reported on the debug output, and nothing is shown for it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/media/ffmpeg_stream_player.h"
#include "runtime/core/debug_output.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/media/avc_tag.h"

namespace {

using namespace std::string_literals;
using rt::rtmp::FlvTag;
using rt::rtmp::TagType;

const std::string kSps = "\x67\x42\xc0\x1e\xd9\x00\xa0\x47\xfe\xc8"s;
const std::string kPps = "\x68\xce\x38\x80"s;

class StreamPlayerRefuses : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = rt::setDebugSink([this](std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override { rt::setDebugSink(previous_); }

  rt::VirtualLoop loop_;
  desk::media::FfmpegStreamPlayer player_{loop_, nullptr};
  std::vector<std::string> lines_;
  rt::DebugSink previous_;
};

TEST_F(StreamPlayerRefuses, UnreadableTagsAndFramesBeforeTheHeader) {
  const std::string keyFrame = rt::media::buildAvcNaluTag(true, 0, {"\x65\x88\x84"s});
  player_.onMediaTag({TagType::Video, 0, keyFrame});                  // no sequence header yet
  player_.onMediaTag({TagType::Video, 0, "\x12\x00\x00"s});           // not H.264
  player_.onMediaTag({TagType::Audio, 0, "\xaf\x01\x21"s});           // AAC before its configuration
  player_.onMediaTag({TagType::Video, 0, "\x17\x00\x00\x00\x00\x01"s});  // truncated record
  EXPECT_EQ(player_.counts().refusedTags, 4u);
  ASSERT_EQ(lines_.size(), 4u);
  EXPECT_NE(lines_[0].find("before the sequence header"), std::string::npos) << lines_[0];
  EXPECT_NE(lines_[3].find("at offset"), std::string::npos) << lines_[3];

  // After a good header, a frame whose unit runs past the tag is still refused.
  player_.onMediaTag({TagType::Video, 0, *rt::media::buildAvcSequenceHeader({kSps}, {kPps})});
  player_.onMediaTag({TagType::Video, 0, "\x17\x01\x00\x00\x00\x00\x00\x01\x00\x65"s});
  EXPECT_EQ(player_.counts().refusedTags, 5u);
  player_.onMediaTag({TagType::Script, 0, "\x02\x00\x0aonMetaData"s});  // metadata is not needed
  EXPECT_EQ(player_.counts().refusedTags, 5u);
  EXPECT_EQ(player_.counts().videoFrames, 0u);
  EXPECT_EQ(player_.counts().videoFramesReceived, 0u) << "a refused frame is not a received one";
  EXPECT_FALSE(player_.currentFrame());

  // Frames that can go to the decoder count as received when they come, decoded or not.
  player_.onMediaTag({TagType::Video, 40, rt::media::buildAvcNaluTag(true, 0, {"\x65\x88\x84"s})});
  player_.onMediaTag({TagType::Video, 80, rt::media::buildAvcNaluTag(false, 0, {"\x41\x9a"s})});
  EXPECT_EQ(player_.counts().videoFramesReceived, 2u);
}

TEST_F(StreamPlayerRefuses, VolumeIsClampedToSilentThroughFull) {
  player_.setVolume(1.7);
  EXPECT_EQ(player_.volume(), 1);
  player_.setVolume(-0.2);
  EXPECT_EQ(player_.volume(), 0);
}

}  // namespace
