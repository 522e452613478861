// The performer's panels drawn from their shipped design files on a 1920 x 1080 stand-in
// of her view, written as pictures into the test's folder (or LUMO_SCREENSHOT_DIR when
// set, to look at them).

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "tests/support/offscreen_gui_app.h"
#include "app/view/performer/performer_panels.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_source.h"
#include "runtime/display/stage.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_performer_controls.h"

namespace {

using namespace app::performer;
using rt::display::Color;

// What a panel is drawn over: her dark screen with a video area and a comment column.
rt::display::Element::Ptr performerViewStandIn() {
  auto view = rt::display::Element::create("performerView");
  rt::display::Art art;
  // Art is drawn in list order, so the full-size background has to come first and the areas lie
  // over it. None of the four colours is white, which keeps the later check for white paper
  // meaningful.
  art.push_back(rt::display::RectArt{{0, 0, 1920, 1080}, 0, {Color::rgb(0x1B1830), {}, 0}});
  art.push_back(rt::display::RectArt{{0, 0, 1280, 960}, 0, {Color::rgb(0x3A3552), {}, 0}});
  art.push_back(rt::display::RectArt{{1300, 20, 600, 940}, 24, {Color::rgb(0x26223D), {}, 0}});
  art.push_back(rt::display::RectArt{{0, 970, 1920, 110}, 0, {Color::rgb(0x2E2A47), {}, 0}});
  view->setFrames({{"stand-in", art}});
  return view;
}

// What a case's open function may touch. It holds references only, so the test's own objects must
// outlive it, and whatever a case stores in keep reaches the test.
struct World {
  rt::VirtualLoop& loop;
  PerformerPanelHost& host;
  testing_support::FakePerformerControls& controls;
  testing_support::FakeHttpClient& http;
  app::DeploymentSettings& settings;
  // shared_ptr<void> can hold any of the panel types and still destroys the object as its real
  // type.
  std::shared_ptr<void>& keep;  // a panel the case made, alive until drawn
};

struct ShotCase {
  const char* name;
  std::function<void(World&)> open;
  rt::display::Point paperAt;  // a stage point that must show a card's paper
  friend void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }
};

// Replies with status 200 to the newest request, then runs the loop so the panel handles the reply
// before the next step. At least one request must have been sent, as back() on an empty list is
// undefined.
void answer(World& w, const std::string& body) {
  w.http.answer(w.http.sent().back().id, 200, body);
  w.loop.runPending();
}

// Opens a card and answers the newest request with state, for example "3,20". The card is also
// stored in keep, so a case may ignore the returned pointer and the card still lives until it is
// drawn.
std::shared_ptr<EventStampAction> stampCard(World& w, const std::string& state) {
  std::shared_ptr<EventStampAction> card = EventStampAction::create(w.host, w.http, w.settings, w.controls, 101, "O");
  answer(w, state);
  w.keep = card;
  return card;
}

// Presses and releases at the centre of the element's bounds, converted to stage coordinates. The
// element has to be on a stage already, since stage() is used unchecked.
void tapOn(World& w, rt::display::Element& e) {
  auto* stage = e.stage();
  const auto b = e.localBounds();
  const auto p = e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
  stage->pointerDown(p);
  stage->pointerUp(p);
  w.loop.runPending();
}

class PerformerPanelShot : public ::testing::TestWithParam<ShotCase> {
 protected:
  static void SetUpTestSuite() { test_support::offscreenGuiApp(); }
  QTemporaryDir temp;
};

TEST_P(PerformerPanelShot, DrawsThePanel) {
  const auto& c = GetParam();
  const char* source = std::getenv("LUMO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string design = std::string(source) + "/design";
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1920, 1080);
  desk::Renderer renderer(design);
  stage.setTextHitTester(&renderer);
  auto view = performerViewStandIn();
  stage.root().addChild(view);
  rt::display::DesignDirectory folder(design);
  PerformerPanelHost host{*view, folder, loop};
  testing_support::FakePerformerControls controls;
  testing_support::FakeHttpClient http(loop);
  app::DeploymentSettings settings;
  std::shared_ptr<void> keep;
  World world{loop, host, controls, http, settings, keep};
  // The case runs against the finished world, and the work it queued is done before the single
  // render below.
  c.open(world);
  loop.runPending();

  renderer.render(stage);
  const QImage& frame = renderer.frame();
  ASSERT_EQ(frame.size(), QSize(1920, 1080));
  const char* out = std::getenv("LUMO_SCREENSHOT_DIR");
  const QString file = QDir(out ? QString(out) : temp.path()).filePath(QString("performer_%1.png").arg(c.name));
  EXPECT_TRUE(frame.save(file)) << file.toStdString();
  // The panel's white card must cover this point. The view below it is dark there, so a panel that
  // is absent or placed elsewhere fails the check.
  EXPECT_EQ(frame.pixel(static_cast<int>(c.paperAt.x), static_cast<int>(c.paperAt.y)) & 0xFFFFFF, 0xFFFFFFu) << c.name;

  // The dialogs are reached through getInstance and not held by the test, so they are closed here,
  // while the view, host and controls they were opened with still exist. Then the kept panel is
  // released, and the loop runs once more for work that either step queued.
  closePerformerDialogs();
  keep.reset();
  loop.runPending();
}

// The functions capture nothing and get everything from the World passed in, so the table can be
// built before any stage exists. The points are stage coordinates within 1920 x 1080.
const ShotCase kCases[] = {
    {"quality", [](World& w) { ConfigDialogAction::getInstance(w.host, w.controls); }, {600, 240}},
    {"filter", [](World& w) { FilterDialogAction::getInstance(w.host, w.controls); }, {600, 300}},
    {"sound",
     [](World& w) {
       // The level and activity are set before the dialog opens, and virtual time then moves on 50
       // ms so that timed work can run before the picture is taken.
       w.controls.micLevel = 70;
       w.controls.mic.activity = 45;
       SoundAction::getInstance(w.host, w.controls);
       w.loop.advance(50);
     },
     {480, 340}},
    {"logout",
     [](World& w) { MessageCommonPerDialogAction::getInstance(w.host, w.controls)->viewLogout(); },
     {520, 320}},
    {"two_shot_request",
     [](World& w) { MessageCommonPerDialogAction::getInstance(w.host, w.controls)->viewShot(555, "たろう"); },
     {520, 320}},
    {"two_shot_end",
     [](World& w) { MessageCommonPerDialogAction::getInstance(w.host, w.controls)->viewShotDestory(); },
     {520, 320}},
    {"camera_switch",
     [](World& w) { MessageCommonPerDialogAction::getInstance(w.host, w.controls)->viewChangeCamera(); },
     {520, 320}},
    {"profile_line_invite",
     [](World& w) {
       std::shared_ptr<WhisperAction> editor = WhisperAction::create(w.host, w.http, w.settings);
       editor->init(101, "hana", "pw", "");
       // The last argument is the profile line, empty here and filled in the next two cases. The
       // editor goes into keep because the local pointer ends with this function, before anything
       // is drawn.
       w.keep = editor;
     },
     {48, 148}},
    {"profile_line_text",
     [](World& w) {
       std::shared_ptr<WhisperAction> editor = WhisperAction::create(w.host, w.http, w.settings);
       editor->init(101, "hana", "pw", "今夜は22時まで待機しています♪");
       w.keep = editor;
     },
     {48, 148}},
    {"profile_line_saved",
     [](World& w) {
       std::shared_ptr<WhisperAction> editor = WhisperAction::create(w.host, w.http, w.settings);
       editor->init(101, "hana", "pw", "よろしくね");
       // The tap has to come before the answer, because answer replies to whichever request is
       // newest at that moment.
       tapOn(w, *editor->editor().find("whisper_bt"));
       answer(w, "true");
       w.keep = editor;
     },
     {48, 148}},
    {"stamp_card",
     [](World& w) {
       stampCard(w, "3,20");
       // 75 seconds pass on the virtual loop, so the case doesn't really wait for them.
       w.loop.advance(75000);
     },
     {676, 276}},
    {"stamp_card_rules",
     [](World& w) {
       auto card = stampCard(w, "3,20");
       // The rules are opened by a tap on the card itself, after its state has been answered.
       tapOn(w, *card->card().find("_rule"));
     },
     {676, 316}},
    {"stamp_card_full", [](World& w) { stampCard(w, "10,20"); }, {716, 766}},
    {"stamp_card_claimed",
     [](World& w) {
       auto card = stampCard(w, "10,20");
       tapOn(w, *card->card().find("_comp"));
       // Two empty replies in a row. Each goes to the request that is newest when it is given, and
       // the loop runs in between, so a request sent while the first reply is handled gets the
       // second.
       answer(w, "");
       answer(w, "");
     },
     {776, 780}},
    {"gift_present",
     [](World& w) {
       std::shared_ptr<GiriAction> giri = GiriAction::create(w.host);
       giri->startGiri("いつも配信ありがとう！プレゼントです", "1");
       // One second of virtual time lets the banner's timed steps run before it is drawn.
       w.loop.advance(1000);
       w.keep = giri;
     },
     {78, 483}},
    {"gift_kind0",
     [](World& w) {
       std::shared_ptr<GiriAction> giri = GiriAction::create(w.host);
       // The text holds < and &, which have a meaning in HTML, so the picture shows how the banner
       // deals with them.
       giri->startGiri("お疲れさま <3 & また来るね", "0");
       w.loop.advance(1000);
       w.keep = giri;
     },
     {78, 483}},
};

// The suffix after the slash in the test's name is the case name, which GoogleTest requires to be
// unique. The same name goes into the picture's file name.
INSTANTIATE_TEST_SUITE_P(Panels, PerformerPanelShot, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
