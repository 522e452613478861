// The stamp picker of the template panel on the shipped chat screen, drawn with the desktop
// renderer offscreen at 1080 x 1920. Goal: showing a category of 60 stamps whose pictures
// are kept (the grid laid out and the screen's first draw) under 8 ms. And the memory of
// the picture cache after going through every category of a catalogue of ten full ones:
// bounded by the cache's limit.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "app/view/male/template_tab_action.h"
#include "bench/chat_bench_support.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"

namespace {

// The size of the test catalogue. Each category holds 60 stamps, so a walk through all of them
// touches 600 pictures.
constexpr int kCategories = 10;

// One complete picker for a benchmark: loop, stage, renderer, stores, catalogue and panel. The
// panel's callbacks capture this and its services refer to members declared before it, so the
// object must stay where it was built.
struct StampPicker {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  desk::Renderer renderer{LUMO_DESIGN_DIR};
  rt::display::DesignDirectory folder{LUMO_DESIGN_DIR};
  rt::display::DesignLoader designs{folder};
  std::filesystem::path storeDir = std::filesystem::temp_directory_path() / "lumo-stamp-bench";
  rt::store::StoreFolder stores{storeDir};
  MemoryStampLoader loader{loop};
  app::StampCatalogue catalogue;
  rt::display::Element::Ptr main;
  std::unique_ptr<app::TemplateTabAction> panel;

  StampPicker() {
    std::string list;
    // Builds the list as key, name and stamp count, with a comma before every entry but the first
    // and the key padded to two digits: 3 gives "03:いろいろ3-60" and 10 gives "10:いろいろ10-60".
    for (int c = 1; c <= kCategories; ++c) list += (c > 1 ? "," : "") + std::string(c < 10 ? "0" : "") + std::to_string(c) + ":いろいろ" + std::to_string(c) + "-60";
    catalogue = *app::StampCatalogue::parse("domain=https%3A%2F%2Fimg.example%2F&category=" + list);
    main = *designs.load("main.json", app::TemplateTabAction::needs());
    main->gotoAndStop(2);
    stage.root().addChild(main);
    panel = std::make_unique<app::TemplateTabAction>(
        *main->find("view_mc"), stores,
        app::StampActionServices{
            .loop = loop,
            .pictures = loader,
            .makeCategoryButton = [this] { return *designs.load("stamp_category.json", app::StampAction::categoryButtonNeeds()); },
            .pictureAddress = [](std::string_view name) -> std::optional<std::string> {
              return "https://img.example/" + std::string(name) + ".png";
            },
            .send = {}},
        app::TemplateTabOutcomes{.quickSpeak = {}, .quickPeepSpeak = {}, .catalogue = [this] { return &catalogue; }, .sendStamp = {}});
  }
  // Members are destroyed only after this body has run, so the panel is reset by hand to be gone
  // before the folder under its stores is deleted.
  ~StampPicker() {
    panel.reset();
    std::filesystem::remove_all(storeDir);
  }
  app::StampAction& stamps() { return panel->stampAction(); }
  // Shows category c (from 1) and lets its pictures arrive.
  void show(int c) {
    stamps().setCategory(app::categoryKey(c), 60);
    loop.runPending();
  }
};

void BM_CategoryOfSixtyKeptStampsToScreen(benchmark::State& state) {
  StampPicker p;
  p.panel->addTab(app::TemplateTabAction::TAB_NORMAL);
  p.loop.runPending();
  // Category 2 is left on show and the timed loop starts with 1, so the very first pass already
  // switches category.
  p.show(2);  // both categories' pictures now kept
  p.renderer.render(p.stage);
  int c = 1;
  double drawn = 0;
  for (auto _ : state) {
    p.stamps().setCategory(app::categoryKey(c), 60);
    drawn += p.renderer.render(p.stage).area();
    // Swaps 1 and 2, since 3 - 1 = 2 and 3 - 2 = 1. Each pass therefore lays out a different
    // category from the one on screen.
    c = 3 - c;
  }
  state.counters["pictures_on_grid"] = static_cast<double>(p.stamps().grid().list().contentBody().children().size());
  // The timed loop never runs the event loop, so a load that had to wait for it would still be
  // counted here.
  state.counters["loads_in_flight"] = static_cast<double>(p.stamps().loading());
  state.counters["pixels_per_show"] = benchmark::Counter(drawn, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CategoryOfSixtyKeptStampsToScreen)->Unit(benchmark::kMillisecond);

void BM_PanelOpensOnTheStampPage(benchmark::State& state) {
  StampPicker p;
  for (auto _ : state) {
    p.panel->addTab(app::TemplateTabAction::TAB_NORMAL);
    p.loop.runPending();  // the first category's pictures from memory
    p.renderer.render(p.stage);
    // Closing the panel and drawing the stage without it are kept out of the measurement; they
    // only put the next pass back at a closed panel.
    state.PauseTiming();
    p.panel->remove();
    p.renderer.render(p.stage);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PanelOpensOnTheStampPage)->Unit(benchmark::kMillisecond);

void BM_PictureCacheThroughEveryCategory(benchmark::State& state) {
  for (auto _ : state) {
    StampPicker p;
    p.panel->addTab(app::TemplateTabAction::TAB_NORMAL);
    p.loop.runPending();
    p.renderer.render(p.stage);
    // Read after the panel has opened and been drawn, so the growth leaves out the cost of the
    // design, the renderer and the first page.
    const std::size_t before = residentKb();
    // The first round meets every category; the next two revisit them, which shows whether memory
    // keeps growing once all the pictures have been seen.
    for (int round = 0; round < 3; ++round)
      for (int c = 1; c <= kCategories; ++c) {
        p.show(c);
        p.renderer.render(p.stage);
      }
    const std::size_t after = residentKb();
    state.counters["kept_pictures"] = static_cast<double>(p.stamps().cachedPictures());
    state.counters["cache_limit"] = static_cast<double>(app::StampAction::CACHE_LIMIT);
    // Counts a picture as 352 x 352 pixels of four bytes, which is 484 KB, so 100 kept pictures
    // give 48,400 KB.
    state.counters["kept_pixels_kb"] = static_cast<double>(p.stamps().cachedPictures() * 352 * 352 * 4 / 1024);
    // Converted before subtracting: the readings are unsigned, and a process that shrank would
    // otherwise wrap round to a huge number.
    state.counters["rss_growth_kb"] = static_cast<double>(after) - static_cast<double>(before);
    p.panel->remove();
    state.counters["kept_after_close"] = static_cast<double>(p.stamps().cachedPictures());
  }
}
// One iteration is enough, because the counters are overwritten on each pass and a resident size
// is a reading, not a time to average.
BENCHMARK(BM_PictureCacheThroughEveryCategory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
