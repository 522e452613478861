// What the live media costs per frame at the performer's high level (640 x 480, 8 fps,
// quality 75): drawing the synthetic picture, H.264 encoding and decoding, and Speex
// encoding of one 20 ms frame; the share of one core a stream of them takes is
// time per frame x frames per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "desktop/media/h264_decoder.h"
#include "desktop/media/h264_encoder.h"
#include "desktop/media/speex_codec.h"
#include "desktop/media/test_picture.h"
#include "runtime/media/avc_tag.h"
#include "runtime/media/speex_tag.h"

namespace {

// The 125 ms steps used for picture times below are 1000 / kFps, so a change of kFps has to change
// them too.
constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kFps = 8;

void BM_DrawTestPicture(benchmark::State& state) {
  std::int64_t t = 0;
  for (auto _ : state) {
    // The time moves on before each drawing, so successive iterations draw different moments: 125,
    // 250, 375 and so on.
    auto picture = desk::media::drawTestPicture(kWidth, kHeight, t += 125, 0xffff0066);
    benchmark::DoNotOptimize(picture.pixels.data());
  }
}
BENCHMARK(BM_DrawTestPicture)->Unit(benchmark::kMillisecond);

void BM_EncodeH264(benchmark::State& state) {
  auto encoder = desk::media::H264Encoder::open({kWidth, kHeight, kFps, 75, 0});
  if (!encoder) return state.SkipWithError(encoder.error().describe().c_str());
  std::vector<rt::display::Image> pictures;
  // Drawn before the timed loop, so that only encoding is measured. The 16 pictures cover times 0
  // to 1875 ms.
  for (int i = 0; i < 16; ++i) pictures.push_back(desk::media::drawTestPicture(kWidth, kHeight, 125 * i, 0xffff0066));
  std::uint32_t t = 0;
  std::size_t bytes = 0, frames = 0;
  for (auto _ : state) {
    // The pictures repeat after 16 frames, but the timestamp keeps rising by 125 ms a frame.
    auto tags = (*encoder)->encode(pictures[frames % pictures.size()], t += 125);
    for (const auto& tag : *tags) bytes += tag.payload.size();
    ++frames;
  }
  // The payload of the configuration tag, which comes out with the first picture, counts in this
  // average too.
  state.counters["bytes_per_frame"] = benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(frames));
  // frames / kFps is the seconds of stream encoded; the rate divides that by the time spent, and
  // the inversion gives time spent per second of stream. At 2 ms a frame, 1000 frames are 125 s of
  // stream in 2 s, which is 62.5, inverted 0.016 of a core.
  state.counters["core_share_at_8fps"] =
      benchmark::Counter(static_cast<double>(frames) / kFps, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_EncodeH264)->Unit(benchmark::kMillisecond);

void BM_DecodeH264(benchmark::State& state) {
  auto encoder = desk::media::H264Encoder::open({kWidth, kHeight, kFps, 75, 0});
  auto decoder = desk::media::H264Decoder::open();
  if (!encoder || !decoder) return state.SkipWithError("no codec");
  // Two seconds of stream: one key frame and its 15 followers, decoded over and over.
  std::vector<rt::rtmp::OwnedFlvTag> tags;
  for (int i = 0; i < 16; ++i) {
    auto out = (*encoder)->encode(desk::media::drawTestPicture(kWidth, kHeight, 125 * i, 0xffff0066), 125 * i);
    tags.insert(tags.end(), out->begin(), out->end());
  }
  // The first tag holds the decoder configuration, not a picture. The decoder needs it before the
  // first decode, and its nalLengthSize is what splits each later payload into NAL units.
  auto config = rt::media::parseAvcConfig(rt::media::parseAvcVideoTag(tags[0].payload)->data);
  (*decoder)->configure(*config);
  std::size_t next = 1;
  for (auto _ : state) {
    auto tag = rt::media::parseAvcVideoTag(tags[next].payload);
    auto picture = (*decoder)->decode(*rt::media::splitNalUnits(tag->data, config->nalLengthSize), tag->keyFrame);
    benchmark::DoNotOptimize(picture);
    // Wraps to 1, not 0, to pass over the configuration tag and start again at the key frame,
    // which needs no earlier picture.
    next = next + 1 < tags.size() ? next + 1 : 1;
  }
}
BENCHMARK(BM_DecodeH264)->Unit(benchmark::kMillisecond);

void BM_EncodeSpeex(benchmark::State& state) {
  auto encoder = desk::media::SpeexEncoder::open();
  if (!encoder) return state.SkipWithError(encoder.error().describe().c_str());
  std::vector<std::int16_t> samples(rt::media::kSpeexFrameSamples);
  // A 440 Hz tone sampled at 16 kHz; its peak of 9000 stays well inside the 16-bit range.
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(9000 * std::sin(2 * std::numbers::pi * 440 * static_cast<double>(i) / 16000));
  for (auto _ : state) benchmark::DoNotOptimize((*encoder)->encode(samples));
}
BENCHMARK(BM_EncodeSpeex)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
