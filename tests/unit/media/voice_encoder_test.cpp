// The microphone's voice path, frame by frame on a made-up clock: gain, activity level,
// and the silence gate with its timeout.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "desktop/media/voice_encoder.h"
#include "runtime/media/speex_tag.h"

namespace {

std::vector<std::int16_t> tone(double amplitude) {
  std::vector<std::int16_t> samples(rt::media::kSpeexFrameSamples);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(amplitude * 32767 * std::sin(0.1727 * static_cast<double>(i)));
  return samples;
}

TEST(VoiceEncoder, GainScalesTheSoundAndTheActivityFollows) {
  desk::media::VoiceEncoder voice;
  rt::media::MicrophoneSettings settings;
  settings.silenceLevel = 0;
  auto samples = tone(0.2);
  const auto peak = *std::max_element(samples.begin(), samples.end());
  ASSERT_TRUE(voice.process(samples, settings, 0));
  const double atUnity = voice.activity();
  EXPECT_NEAR(atUnity, 20, 1.5);  // a sine at 20 % of full scale
  EXPECT_EQ(*std::max_element(samples.begin(), samples.end()), peak);  // gain 50 leaves it as it is

  settings.gain = 100;
  samples = tone(0.2);
  auto tag = voice.process(samples, settings, 20);
  ASSERT_TRUE(tag && *tag);
  EXPECT_NEAR(voice.activity(), 2 * atUnity, 2);
  EXPECT_NEAR(*std::max_element(samples.begin(), samples.end()), 2 * peak, 2);
  EXPECT_TRUE(rt::media::parseSpeexTag((*tag)->payload));
  EXPECT_EQ((*tag)->timestamp, 20u);

  settings.gain = 0;
  samples = tone(0.2);
  ASSERT_TRUE(voice.process(samples, settings, 40));
  EXPECT_EQ(voice.activity(), 0);
}

TEST(VoiceEncoder, QuietSoundIsHeldBackOnceTheSilenceTimeoutHasPassed) {
  desk::media::VoiceEncoder voice;
  rt::media::MicrophoneSettings settings;
  settings.silenceLevel = 10;
  settings.silenceTimeoutMs = 100;
  auto sent = [&](double amplitude, std::uint32_t at) {
    auto samples = tone(amplitude);
    auto tag = voice.process(samples, settings, at);
    EXPECT_TRUE(tag);
    return tag && tag->has_value();
  };
  EXPECT_TRUE(sent(0.3, 0));    // loud
  EXPECT_TRUE(sent(0.01, 20));  // quiet, within the timeout
  EXPECT_TRUE(sent(0.01, 100));
  EXPECT_FALSE(sent(0.01, 120));  // quiet for 100 ms: held back
  EXPECT_FALSE(sent(0.01, 500));
  EXPECT_TRUE(sent(0.3, 520));  // loud again: sent at once
  settings.silenceLevel = 0;    // 0 sends everything
  EXPECT_TRUE(sent(0, 540));
  EXPECT_TRUE(sent(0, 900));
}

}  // namespace
