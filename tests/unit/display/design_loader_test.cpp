/*
 * Feeds design JSON from an in-memory map to DesignLoader and checks both the tree it builds and
 * the messages it fails with. load() takes a file name and optional requirements, reads the
 * palette and included designs through the same source, and returns the root element or an error.
 * Good designs are probed through frames, properties and dotted paths. Bad ones form a table in
 * which a row breaks one rule and gives the text that must appear, so a mistake in a design is
 * caught at load and not when the element is first used.
 */
#include "runtime/display/design_loader.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "runtime/display/text_field.h"

namespace {

using rt::display::DesignLoader;
using rt::display::ElementKind;
using rt::display::Requirement;

struct MemorySource final : rt::display::DesignSource {
  // The transparent std::less<> lets find() take the string_view without building a string first.
  std::map<std::string, std::string, std::less<>> files;
  rt::Result<std::string> read(std::string_view name) const override {
    auto it = files.find(name);
    // The loader passes this text on: the imageMissing row expects "no file logo.png" behind the
    // image's name.
    if (it == files.end()) return rt::makeError("no file " + std::string(name));
    return it->second;
  }
};

// The names designs use for colours. "ink" is also the near match that the misspelt "inc" should
// bring up.
constexpr const char* kPalette = R"({"design": 1, "palette": {"ink": "#202733", "paper": "#FFFFFF"}})";

// One design for several features: a root with three labelled frames, a button present on one of
// them, a video masked by its sibling and a text field inside a clip. Frame numbers count from 1,
// so "presentIn": [2] means the frame labelled "update".
constexpr const char* kMenu = R"({
  "design": 1, "canvas": [1080, 1920],
  "root": {"name": "menu_mc", "frames": [
      {"label": "normal", "art": [{"rect": [0, 0, 1080, 1920], "fill": "paper"}]},
      {"label": "update"}, {"label": "retry"}],
    "children": [
      {"name": "update_bt", "presentIn": [2], "x": 240, "y": 1200, "mouseChildren": false, "button": true,
       "frames": [{"art": [{"rect": [0, 0, 600, 140], "radius": 70, "fill": "ink"},
                           {"label": "アップデート", "box": [0, 0, 600, 140], "size": 48, "color": "paper", "bold": true}]},
                  {"art": [{"rect": [0, 0, 600, 140], "radius": 70, "fill": "#FF202733"}]}]},
      {"name": "zoom_mc", "art": [{"ellipse": [0, 0, 10, 10], "fill": "ink"}]},
      {"name": "video_mc", "type": "video", "width": 320, "height": 240, "mask": "zoom_mc"},
      {"name": "title_mc", "alpha": 0, "frames": [{}, {}], "children": [
        {"name": "message_txt", "type": "text", "width": 900, "height": 300, "multiline": true,
         "html": "ログアウトしました。<br>", "size": 44, "color": "ink", "align": "center", "presentIn": [2]}]}
    ]}})";

struct Loader : ::testing::Test {
  MemorySource source;
  // Tests change or add entries after this and before they call load(), as with the broken palette
  // in PaletteErrorsAreReported.
  void SetUp() override {
    source.files["palette.json"] = kPalette;
    source.files["menu.json"] = kMenu;
  }
  // Gives "loaded" on success, so a design that was wrongly accepted shows up as that word in the
  // failure output.
  std::string errorOf(const std::string& text, std::vector<Requirement> needs = {}) {
    source.files["t.json"] = text;
    DesignLoader loader(source);
    auto r = loader.load("t.json", needs);
    return r ? "loaded" : r.error().describe();
  }
};

TEST_F(Loader, BuildsTheTreeWithFramesArtAndProperties) {
  DesignLoader loader(source);
  // Paths start below the root, so menu_mc is not part of them. The number is how many frames the
  // element needs; update_bt has 2.
  const Requirement needs[] = {{"update_bt", ElementKind::Clip, 2},
                               {"title_mc.message_txt", ElementKind::Text},
                               {"video_mc", ElementKind::Video}};
  auto menu = loader.load("menu.json", needs);
  ASSERT_TRUE(menu) << menu.error().describe();
  // Two dereferences: one for the result, one for the element pointer it holds.
  auto& m = **menu;
  EXPECT_EQ(m.totalFrames(), 3);
  auto* update = m.find("update_bt");
  // The root starts on frame 1 and the button belongs to frame 2, so it is not present yet,
  // although find() already returns it.
  EXPECT_FALSE(update->present());
  m.gotoAndStop(2);
  EXPECT_TRUE(update->present());
  EXPECT_TRUE(update->buttonMode());
  EXPECT_FALSE(update->mouseChildren());
  // The button is on its own first frame, which holds a rectangle and a label; its second frame
  // has just one item.
  EXPECT_EQ(update->art().size(), 2u);
  EXPECT_EQ(std::get<rt::display::LabelArt>(update->art()[1]).text, "アップデート");
  // The mask's name has been resolved to the sibling itself, so the pointers are equal.
  EXPECT_EQ(m.find("video_mc")->mask(), m.find("zoom_mc"));
  auto* message = m.find<rt::display::TextField>("title_mc.message_txt");
  ASSERT_NE(message, nullptr);
  // The <br> of the html has become a newline in the plain text.
  EXPECT_EQ(message->text(), "ログアウトしました。\n");
  // "ink" went through the palette: #202733.
  EXPECT_EQ(message->defaultFormat().color, rt::display::Color::rgb(0x202733));
  EXPECT_DOUBLE_EQ(m.find("title_mc")->alpha(), 0);
}

TEST_F(Loader, IncludedFilesBecomeChildren) {
  source.files["main.json"] = R"({"design": 1, "root": {"name": "main_mc", "frames": [{}, {}, {}],
      "children": [{"include": "menu.json", "presentIn": [1]}]}})";
  DesignLoader loader(source);
  // The included root keeps its own name, so the path begins with menu_mc.
  const Requirement needs[] = {{"menu_mc.update_bt", ElementKind::Clip, 2}};
  auto main = loader.load("main.json", needs);
  ASSERT_TRUE(main) << main.error().describe();
  (*main)->gotoAndStop(2);
  // "presentIn": [1] stands beside the include and so applies to the whole menu: present in frame
  // 1 of main_mc, absent in frame 2.
  EXPECT_FALSE((*main)->find("menu_mc")->present());
}

struct BadDesign {
  const char* name;
  const char* json;
  const char* error;  // a part of the message
  // gtest prints a parameter through this, so a failing row shows its name instead of its bytes.
  friend std::ostream& operator<<(std::ostream& os, const BadDesign& b) { return os << b.name; }
};

class LoaderErrors : public Loader, public ::testing::WithParamInterface<BadDesign> {};

TEST_P(LoaderErrors, NameTheElement) {
  // errorOf() stores the design as t.json, which is why the expected texts and the includeCycle
  // row use that name.
  const auto msg = errorOf(GetParam().json);
  EXPECT_NE(msg.find(GetParam().error), std::string::npos) << msg;
}

// The expected texts are substrings of the message. An element is named by its dotted path from
// the design's root, as in a.b_bt, and a bad frame by its number after the path, as in "a frame
// 2". A close known name is offered as a hint: "aplha" brings up alpha. In frameOutOfRange the
// parent has 2 frames, so 1 and 2 are valid and 3 is refused.
INSTANTIATE_TEST_SUITE_P(
    Designs, LoaderErrors,
    ::testing::Values(
        BadDesign{"notJson", R"({"design": 1, "root": )", "t.json: not JSON"},
        BadDesign{"numberTooLarge", R"({"design": 1, "root": {"name": "a", "alpha": 1e999}})",
                  "t.json: not JSON: invalid JSON: number too large at offset"},
        BadDesign{"noVersion", R"({"root": {"name": "a"}})", "\"design\": 1 is required"},
        BadDesign{"misspeltKey", R"({"design": 1, "root": {"name": "a", "children": [{"name": "b_bt", "aplha": 1}]}})",
                  "t.json: a.b_bt: unknown key \"aplha\" (did you mean alpha?)"},
        BadDesign{"badName", R"({"design": 1, "root": {"name": "a", "children": [{"name": "b.c"}]}})",
                  "t.json: a: an element needs a \"name\""},
        BadDesign{"duplicate", R"({"design": 1, "root": {"name": "a", "children": [{"name": "b"}, {"name": "b"}]}})",
                  "a.b: a second child of that name"},
        BadDesign{"frameOutOfRange",
                  R"({"design": 1, "root": {"name": "menu_mc", "frames": [{}, {}],
                     "children": [{"name": "retry_bt", "presentIn": [3]}]}})",
                  "menu_mc.retry_bt: \"presentIn\" names frame 3 but the parent has 2 frames"},
        BadDesign{"unknownColour",
                  R"({"design": 1, "root": {"name": "a", "art": [{"rect": [0, 0, 1, 1], "fill": "inc"}]}})",
                  "a: \"fill\": no colour \"inc\" in the palette (did you mean ink?)"},
        BadDesign{"badHex", R"({"design": 1, "root": {"name": "a", "art": [{"rect": [0, 0, 1, 1], "fill": "#12345G"}]}})",
                  "a: \"fill\": colour \"#12345G\" has a non-hexadecimal digit"},
        BadDesign{"badBox", R"({"design": 1, "root": {"name": "a", "art": [{"rect": [0, 0, 1], "fill": "ink"}]}})",
                  "a: \"rect\" is [x, y, width, height]"},
        BadDesign{"badArtFrame",
                  R"({"design": 1, "root": {"name": "a", "frames": [{}, {"art": [{"circle": [0, 0, 1, 1]}]}]}})",
                  "a frame 2: an art item is one of rect"},
        BadDesign{"maskMissing", R"({"design": 1, "root": {"name": "a", "children": [{"name": "v", "mask": "zoom"}]}})",
                  "a.v: \"mask\": no sibling \"zoom\""},
        BadDesign{"textWithoutBox", R"({"design": 1, "root": {"name": "a", "children": [{"name": "t_txt", "type": "text"}]}})",
                  "a.t_txt: a text field needs \"width\" and \"height\""},
        BadDesign{"unknownType", R"({"design": 1, "root": {"name": "a", "type": "sprite"}})",
                  "a: \"type\" is clip, text or video"},
        BadDesign{"alphaRange", R"({"design": 1, "root": {"name": "a", "alpha": 2}})", "a: \"alpha\" is out of range"},
        BadDesign{"startFrame", R"({"design": 1, "root": {"name": "a", "frames": [{}, {}], "frame": 3}})",
                  "a: \"frame\" is out of range"},
        BadDesign{"imageOutside",
                  R"({"design": 1, "root": {"name": "a", "art": [{"image": "../secret.png", "box": [0, 0, 1, 1]}]}})",
                  "a: \"image\" must name a file of the design folder"},
        BadDesign{"imageMissing",
                  R"({"design": 1, "root": {"name": "a", "art": [{"image": "logo.png", "box": [0, 0, 1, 1]}]}})",
                  "a: image \"logo.png\": no file logo.png"},
        BadDesign{"includeCycle",
                  R"({"design": 1, "root": {"name": "a", "children": [{"include": "t.json"}]}})",
                  "include cycle: t.json -> t.json"},
        BadDesign{"includeOutside",
                  R"({"design": 1, "root": {"name": "a", "children": [{"include": "/etc/passwd"}]}})",
                  "a: \"include\": \"/etc/passwd\" is not a design file name"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Loader, MissingAndMisspeltElementsAreNamedAtLoad) {
  // Five requirements fail in one load, and the message lists them all instead of stopping at the
  // first. They cover a missing element, two misspelt ones, a wrong kind and too few frames.
  const auto msg = errorOf(kMenu, {{"nothing_like_it.x", ElementKind::Clip},
                                   {"updat_bt", ElementKind::Clip},
                                   {"title_mc.message_tx", ElementKind::Text},
                                   {"title_mc", ElementKind::Text},
                                   {"update_bt", ElementKind::Clip, 3}});
  EXPECT_NE(msg.find("menu_mc.updat_bt is missing (did you mean update_bt?)"), std::string::npos) << msg;
  // title_mc was found, so the hint comes from its children and is the bare name, not a path.
  EXPECT_NE(msg.find("menu_mc.title_mc.message_tx is missing (did you mean message_txt?)"), std::string::npos) << msg;
  EXPECT_NE(msg.find("menu_mc.title_mc is a clip, not a text field"), std::string::npos) << msg;
  EXPECT_NE(msg.find("menu_mc.update_bt has 2 frames, needs 3"), std::string::npos) << msg;
  // The semicolon directly after "missing" shows that no hint was given, since no element has a
  // similar name.
  EXPECT_NE(msg.find("menu_mc.nothing_like_it is missing;"), std::string::npos) << msg;
}

TEST_F(Loader, PaletteErrorsAreReported) {
  // "black" is neither a hexadecimal colour nor accepted as a word here. The error names
  // palette.json and the entry, although menu.json was asked for.
  source.files["palette.json"] = R"({"design": 1, "palette": {"ink": "black"}})";
  DesignLoader loader(source);
  auto r = loader.load("menu.json");
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().message.find("palette.json: ink:"), std::string::npos) << r.error().message;
}

}  // namespace
