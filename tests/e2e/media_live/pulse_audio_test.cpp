// Real sound devices: a private PulseAudio server (its own socket, a sine source and a null
// sink, ended by its pid) gives the desktop a microphone and a speaker to use.

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "desktop/media/audio_output.h"
#include "desktop/media/desktop_media_devices.h"
#include "desktop/media/sound_decoder.h"
#include "desktop/runtime/qt_event_loop.h"
#include "runtime/media/speex_tag.h"
#include "tests/e2e/service_support/service_process.h"
#include "tests/support/pulse_audio_server.h"

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs = 5000) {
  QDeadlineTimer deadline(limitMs);
  while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

class PulseAudio : public ::testing::Test {
 protected:
  // One server for the suite: Qt's audio backend keeps the first server it reaches.
  static void SetUpTestSuite() {
    service_e2e::qtApp();
    server_ = new testing_support::PulseAudioServer();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    if (!server_->running()) GTEST_SKIP() << "no PulseAudio server could be started";
  }

  static inline testing_support::PulseAudioServer* server_ = nullptr;
  desk::QtEventLoop loop_;
};

TEST_F(PulseAudio, TheRealMicrophoneIsUsedAndItsSoundReachesTheStreamAsSpeex) {
  desk::media::DesktopMediaDevices devices(loop_);
  auto* microphone = devices.defaultMicrophone();
  ASSERT_NE(microphone, nullptr);
  EXPECT_NE(microphone->name(), "Synthetic tone");
  microphone->setSilenceLevel(0);
  std::vector<std::string> frames;
  microphone->startCapture([&](const rt::rtmp::FlvTag& tag) {
    auto frame = rt::media::parseSpeexTag(tag.payload);
    ASSERT_TRUE(frame);
    frames.emplace_back(*frame);
  });
  ASSERT_TRUE(waitUntil([&] { return frames.size() >= 25; })) << frames.size() << " frames";
  EXPECT_GT(microphone->activityLevel(), 1);
  microphone->stopCapture();
  EXPECT_EQ(microphone->activityLevel(), -1);

  // The sine source comes back out of Speex as sound, not silence.
  auto decoder = desk::media::SoundDecoder::open(rt::media::SoundFormat::Speex, rt::media::kSpeexSampleRate, 1);
  ASSERT_TRUE(decoder);
  double energy = 0;
  std::size_t count = 0;
  for (std::size_t i = 10; i < frames.size(); ++i) {
    auto samples = (*decoder)->decode(frames[i]);
    ASSERT_TRUE(samples);
    for (auto s : samples->samples) energy += double(s) * s, ++count;
  }
  ASSERT_GT(count, 0u);
  EXPECT_GT(std::sqrt(energy / static_cast<double>(count)), 300);
}

TEST_F(PulseAudio, TheSpeakerPlaysWhatIsWritten) {
  auto output = desk::media::AudioOutput::openDefault();
  ASSERT_TRUE(output);
  std::vector<std::int16_t> tone(rt::media::kSpeexFrameSamples);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>(8000 * std::sin(i * 0.17));
  for (int i = 0; i < 10; ++i) output->play(tone, 0.5);
  EXPECT_TRUE(waitUntil([&] { return output->playedMicroseconds() > 0; }));
}

}  // namespace
