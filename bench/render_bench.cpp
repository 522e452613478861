// Drawing a busy screen: a generated tree of 500 elements, 40 of them chat lines of
// styled Japanese text, at 1080 x 1920 on one core. Goal: a whole frame in under 4 ms, and
// nothing drawn at all when nothing changed.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/text_field.h"
#include "runtime/display/video_surface.h"

namespace {

using rt::display::Color;
using rt::display::Element;
using rt::display::Frame;

constexpr int kElements = 500;
constexpr int kTextLines = 40;

struct BusyScreen {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  desk::Renderer renderer{"."};
  std::vector<std::shared_ptr<rt::display::TextField>> lines;
  Element::Ptr badge;

  BusyScreen() {
    auto screen = Element::create("view_mc");
    screen->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 1080, 1920}, 0, {Color::rgb(0x1B1830), {}, 0}}}}});
    stage.root().addChild(screen);
    int made = 1;
    // Rows of buttons and badges: rounded pills with a label, circles, outlined boxes.
    for (int row = 0; made < kElements - kTextLines; ++row) {
      auto group = Element::create("row" + std::to_string(row));
      group->setY(20 + row * 36.0);
      screen->addChild(group);
      ++made;
      for (int col = 0; col < 12 && made < kElements - kTextLines; ++col, ++made) {
        auto e = Element::create("item" + std::to_string(made));
        e->setX(10 + col * 88.0);
        switch (made % 3) {
          case 0:
            e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 80, 30}, 15, {Color::rgb(0xE8507A), {}, 0}},
                                     rt::display::LabelArt{{0, 0, 80, 30}, "送信", 18, Color::rgb(0xFFFFFF), true,
                                                           rt::display::TextAlign::Center}}}});
            break;
          case 1:
            e->setFrames({Frame{"", {rt::display::EllipseArt{{25, 0, 30, 30}, {Color::rgb(0x23A99C), {}, 0}}}}});
            break;
          default:
            e->setFrames({Frame{"", {rt::display::RectArt{{0, 0, 80, 30}, 4, {{}, Color::rgb(0xDCD8E3), 2}}}}});
        }
        group->addChild(e);
      }
    }
    badge = screen->children()[1]->children()[0];
    // The chat log: 40 lines of styled text in the lower part of the screen.
    for (int i = 0; i < kTextLines; ++i) {
      auto line = rt::display::TextField::create("line" + std::to_string(i), 1040, 26);
      line->setPosition(20, 880 + i * 26.0);
      rt::display::TextFormat f;
      f.size = 22;
      f.color = Color::rgb(0xFFFFFF);
      line->setDefaultFormat(f);
      line->setHtmlText("<font color=\"#009F9F\">ゲスト" + std::to_string(1000 + i) +
                        "</font>：こんばんは！今日も配信ありがとう <b>8888</b> 楽しみにしてました");
      screen->addChild(line);
      lines.push_back(line);
    }
  }
};

void BM_FirstFrameOfANewScreen(benchmark::State& state) {
  // Nothing laid out or kept yet: every text is laid out and every piece of art drawn.
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<BusyScreen>();
    state.ResumeTiming();
    benchmark::DoNotOptimize(s->renderer.render(s->stage).area());
    state.PauseTiming();
    s.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstFrameOfANewScreen)->Unit(benchmark::kMillisecond);

void BM_WholeFrame(benchmark::State& state) {
  // The screen drawn whole again (after a resize, say), its layouts and pixels kept.
  BusyScreen s;
  s.renderer.render(s.stage);
  for (auto _ : state) {
    s.stage.invalidateAll();
    const auto region = s.renderer.render(s.stage);
    benchmark::DoNotOptimize(region.area());
  }
  state.counters["elements"] = kElements;
  state.counters["text_lines"] = kTextLines;
}
BENCHMARK(BM_WholeFrame)->Unit(benchmark::kMillisecond);

void BM_NothingChanged(benchmark::State& state) {
  BusyScreen s;
  s.renderer.render(s.stage);
  double drawn = 0;
  for (auto _ : state) {
    const auto region = s.renderer.render(s.stage);
    drawn += region.area();
  }
  state.counters["pixels_drawn"] = drawn;
}
BENCHMARK(BM_NothingChanged)->Unit(benchmark::kMicrosecond);

void BM_OneBadgeBlinks(benchmark::State& state) {
  BusyScreen s;
  s.renderer.render(s.stage);
  double drawn = 0;
  bool on = false;
  for (auto _ : state) {
    s.badge->setAlpha((on = !on) ? 0.5 : 1.0);
    drawn += s.renderer.render(s.stage).area();
  }
  state.counters["pixels_per_frame"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneBadgeBlinks)->Unit(benchmark::kMicrosecond);

void BM_NewChatLine(benchmark::State& state) {
  BusyScreen s;
  s.renderer.render(s.stage);
  int n = 0;
  double drawn = 0;
  for (auto _ : state) {
    // The newest line changes its text: one line is laid out and drawn again.
    s.lines.back()->setHtmlText("<font color=\"#009F9F\">ゲスト" + std::to_string(++n) + "</font>：こんにちは");
    drawn += s.renderer.render(s.stage).area();
  }
  state.counters["pixels_per_frame"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_NewChatLine)->Unit(benchmark::kMicrosecond);

// A played stream's pictures, 640 x 480 and opaque as the decoder gives them.
class TwoPictures final : public rt::display::FrameSource {
 public:
  TwoPictures() {
    for (int i = 0; i < 2; ++i) {
      auto p = std::make_shared<rt::display::Image>();
      p->width = 640;
      p->height = 480;
      p->pixels.resize(640 * 480);
      for (std::size_t k = 0; k < p->pixels.size(); ++k) p->pixels[k] = 0xff000000u | static_cast<std::uint32_t>(k * (i + 7));
      pictures_[i] = p;
    }
  }
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return pictures_[shown_]; }
  void setFrameListener(std::function<void()> listener) override { listener_ = std::move(listener); }
  void next() {
    shown_ = 1 - shown_;
    if (listener_) listener_();
  }

 private:
  std::shared_ptr<rt::display::Image> pictures_[2];
  int shown_ = 0;
  std::function<void()> listener_;
};

void BM_NewVideoPicture(benchmark::State& state) {
  // The member's screen: each new picture of her stream scaled into the 1080 x 810 video area.
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  desk::Renderer renderer{"."};
  auto source = std::make_shared<TwoPictures>();
  auto video = rt::display::VideoSurface::create("video", 1080, 810);
  video->attach(source);
  stage.root().addChild(video);
  renderer.render(stage);
  for (auto _ : state) {
    source->next();
    benchmark::DoNotOptimize(renderer.render(stage).area());
  }
}
BENCHMARK(BM_NewVideoPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
