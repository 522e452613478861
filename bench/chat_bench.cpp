// A chat line from the room to the screen: a decoded "writeSup" argument list appended to
// the 40-entry log, the log parsed and laid out in the comment list, and the screen drawn
// with the desktop renderer offscreen at 1080 x 1920; one line in five is a stamp. Goal:
// under 2 ms a line with 40 lines in the log. And memory over 100,000 lines: flat.

#include <benchmark/benchmark.h>

#include "app/chat/comment_scrollbar.h"
#include "app/chat/string_util.h"
#include "bench/chat_bench_support.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "runtime/net/amf0/value.h"

namespace {

using rt::amf0::Value;

struct ChatScreen {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  desk::Renderer renderer{LUMO_DESIGN_DIR};
  MemoryStampLoader loader{loop};
  rt::display::Element::Ptr root;
  std::unique_ptr<app::CommentScrollbar> list;
  app::ChatLog log;
  int n = 0;

  ChatScreen() {
    rt::display::DesignDirectory folder(LUMO_DESIGN_DIR);
    rt::display::DesignLoader designs(folder);
    const auto needs = app::CommentScrollbar::needs();
    root = *designs.load("comment_list.json", needs);
    root->setPosition(18, 1100);
    stage.setBackground(rt::display::Color::rgb(0x1B1830));
    stage.root().addChild(root);
    list = std::make_unique<app::CommentScrollbar>(loop, *root, renderer.richTextLayouter(), loader,
                                                   [] { return 4711.0; }, app::CLogOutcomes{});
    list->setStampDomain("https://img.example/stamp/");
    for (int i = 0; i < 40; ++i) line();
  }

  // The arguments as the room's shared object delivers them.
  std::vector<Value> writeSup() {
    ++n;
    std::string text = n % 5 == 0 ? "*stamp*ct01_" + std::to_string(n % 20 + 1)
                                   : "こんばんは！今日も配信ありがとう 8888 楽しみにしてました #" + std::to_string(n);
    return {Value("ゲスト" + std::to_string(1000 + n % 97)), Value(std::move(text)), Value("#009F9F"), Value(0), Value(16)};
  }

  double line() {
    const auto args = writeSup();
    app::StringUtil::write(args[0].asString(), args[1].asString(), args[2].asString(), static_cast<int>(args[3].asInt()),
                           log, static_cast<int>(args[4].asInt()));
    list->reLoad(log);
    loop.runPending();  // stamp pictures arrive
    return renderer.render(stage).area();
  }
};

void BM_ChatLineToScreen(benchmark::State& state) {
  ChatScreen s;
  double drawn = 0;
  for (auto _ : state) drawn += s.line();
  state.counters["log_lines"] = static_cast<double>(s.log.size());
  state.counters["pixels_per_line"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChatLineToScreen)->Unit(benchmark::kMillisecond);

void BM_HundredThousandLinesMemory(benchmark::State& state) {
  for (auto _ : state) {
    ChatScreen s;
    for (int i = 0; i < 10'000; ++i) s.line();
    const std::size_t at10k = residentKb();
    for (int i = 0; i < 90'000; ++i) s.line();
    const std::size_t at100k = residentKb();
    state.counters["rss_kb_at_10k"] = static_cast<double>(at10k);
    state.counters["rss_kb_at_100k"] = static_cast<double>(at100k);
    state.counters["growth_kb"] = static_cast<double>(at100k) - static_cast<double>(at10k);
    state.counters["kept_layouts"] = static_cast<double>(s.renderer.richTextLayouter().size());
    state.counters["kept_stamps"] = static_cast<double>(s.list->log().stampCount());
  }
}
BENCHMARK(BM_HundredThousandLinesMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
