// The template panel and its stamp picker on the shipped chat screen, tapped by element:
// the phrase pages and their history in the member store, the peeping member's panel, the
// category strip, the stamp grid's cells, its picture cache and its failures.

#include "app/view/male/template_tab_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "chat_screen_fixture.h"
#include "tests/support/fake_stamp_picture_loader.h"
#include "tests/support/temp_folder.h"

namespace {

using app::MessageResources;
using app::TemplateTabAction;

// Runs the template panel against a store in a temporary folder and a fake picture loader, so that
// a test decides when each stamp picture arrives or fails. Phrases, requests and stamps that the
// panel sends out land in `sent` with a prefix naming the route they took. A test that needs
// stamps sets the catalogue before addTab(), then taps and answers loads by name. The history is
// checked in the store itself, where a label is "a" and the phrase's index plus one, so phrase 12
// is "a13".
struct TemplateTabTest : ChatScreenFixture {
  testing_support::TempFolder folder;
  // Declared after `folder`, whose path it needs, and so destroyed before it.
  rt::store::StoreFolder stores{folder.path()};
  testing_support::FakeStampPictureLoader pictures{loop};
  // While this is empty the panel is told there is no catalogue; otherwise it gets a pointer to
  // the value held here.
  std::optional<app::StampCatalogue> catalogue;
  std::vector<std::string> sent;  // "phrase:…", "request:…", "stamp:…"
  std::unique_ptr<TemplateTabAction> panel;

  void SetUp() override {
    ChatScreenFixture::SetUp();
    // A design that lacks a needed element fails here with its description, and the test body is
    // then skipped.
    auto checked = rt::display::checkRequirements(*main, TemplateTabAction::needs());
    ASSERT_TRUE(checked) << checked.error().describe();
    panel = std::make_unique<TemplateTabAction>(
        *main->find("view_mc"), stores,
        app::StampActionServices{.loop = loop,
                                 .pictures = pictures,
                                 .makeCategoryButton = [this] { return categoryButton(); },
                                 // As the stamp service answers: names checked, the catalogue's domain.
                                 .pictureAddress = [](std::string_view name) -> std::optional<std::string> {
                                   if (name.find('/') != std::string_view::npos) return std::nullopt;
                                   return "https://img.test/" + std::string(name) + ".png";
                                 },
                                 .send = {}},
        app::TemplateTabOutcomes{.quickSpeak = [this](std::string_view p) { sent.push_back("phrase:" + std::string(p)); },
                                 .quickPeepSpeak = [this](std::string_view p) { sent.push_back("request:" + std::string(p)); },
                                 .catalogue = [this]() -> const app::StampCatalogue* { return catalogue ? &*catalogue : nullptr; },
                                 .sendStamp = [this](const std::string& name) { sent.push_back("stamp:" + name); }});
  }
  rt::display::Element::Ptr categoryButton() {
    // LUMO_SOURCE_DIR must be set in the environment, since the button comes from the design
    // folder below it. The panel asks for its buttons through this function, and each call loads a
    // new one.
    rt::display::DesignDirectory designs(std::string(std::getenv("LUMO_SOURCE_DIR")) + "/design");
    auto button = rt::display::DesignLoader(designs).load("stamp_category.json", app::StampAction::categoryButtonNeeds());
    EXPECT_TRUE(button) << button.error().describe();
    return *button;
  }
  // The parse result is used unchecked, so `answer` must be a valid catalogue.
  void setCatalogue(const char* answer) { catalogue = *app::StampCatalogue::parse(answer); }
  rt::display::Element& grid() { return el("templateTab.stampList_mc.stampScr_mc.content.contentBody"); }
  rt::display::Element& strip() { return el("templateTab.category_mc.content.contentBody"); }
  // A store without a history gives an empty list, the same as a history without entries.
  std::vector<std::string> historyLabels() {
    auto store = stores.open(app::StoreNames::member(app::PelmResources::OWNER_CODE));
    return store->textList(app::StoreNames::MEMBER_TEMPLATE).value_or(rt::store::TextList{});
  }
  std::string phrase(int i) { return "phrase:" + std::string(MessageResources::TEMPLATE_MESSAGES[i]); }
  // Answers the open load of that stamp (0: it fails).
  void answer(const std::string& name, int side = 352) {
    // Fails if no load is open under that name, as after a cancel. The loop then runs so that the
    // picture has reached its cell before the caller looks.
    ASSERT_TRUE(pictures.answer("https://img.test/" + name + ".png", side)) << name;
    loop.runPending();
  }
};

TEST_F(TemplateTabTest, APhraseFromThePhrasePageIsSentRememberedNewestFirstAndResentFromTheHistoryUnchanged) {
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  ASSERT_TRUE(el("templateTab").shown());
  EXPECT_EQ(el("templateTab").y(), 918);
  EXPECT_EQ(main->find("view_mc")->children().back().get(), &el("templateTab"));
  tap("templateTab.h_bt");
  EXPECT_EQ(el("templateTab").currentFrame(), 2);
  EXPECT_EQ(el("templateTab.h_bt").currentFrame(), 2);
  tap("templateTab.phrases_mc.t12");
  EXPECT_EQ(sent, std::vector<std::string>{phrase(12)});
  EXPECT_FALSE(panel->isView());
  EXPECT_FALSE(el("templateTab").shown());
  EXPECT_EQ(historyLabels(), std::vector<std::string>{"a13"});

  panel->addTab(TemplateTabAction::TAB_NORMAL);  // the page used last
  EXPECT_EQ(el("templateTab").currentFrame(), 2);
  tap("templateTab.phrases_mc.t0");
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  tap("templateTab.history_bt");
  EXPECT_EQ(el("templateTab").currentFrame(), 3);
  // A history row shows phrase i on frame i + 2: phrase 0 on frame 2 and phrase 12 on frame 14.
  // Frame 1 is a row without a phrase.
  EXPECT_EQ(el("templateTab.history_mc.t0").currentFrame(), 2);   // a1: phrase 0
  EXPECT_EQ(el("templateTab.history_mc.t1").currentFrame(), 14);  // a13: phrase 12
  EXPECT_EQ(el("templateTab.history_mc.t2").currentFrame(), 1);   // as designed
  tap("templateTab.history_mc.t1.a1");
  EXPECT_EQ(sent.back(), phrase(12));
  EXPECT_FALSE(panel->isView());
  // Phrase 12 was the last one sent, but sending from the history does not move it to the front.
  EXPECT_EQ(historyLabels(), (std::vector<std::string>{"a1", "a13"}));
}

TEST_F(TemplateTabTest, TheHistoryKeepsTheTwentyNewestAndDropsLabelsThatAreNoPhrase) {
  {
    // The block lets go of this handle before the panel reads the same store.
    auto store = stores.open(app::StoreNames::member(app::PelmResources::OWNER_CODE));
    store->setTextList(std::string(app::StoreNames::MEMBER_TEMPLATE), {"a2", "a0", "a21", "b3", "a", "a3x", "a20"});
  }
  // Valid labels run from a1 to a20. Here a2 gives 1 and a20 gives 19, in stored order; a0 and a21
  // are out of range, and the others are malformed.
  EXPECT_EQ(panel->readHistory(), (std::vector<int>{1, 19}));
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  tap("templateTab.h_bt");
  for (int i = 0; i < 21; ++i) {
    // Each send closes the panel. It reopens on the phrase page, the one used last, so the page
    // button is tapped just once, before the loop.
    if (!panel->isView()) panel->addTab(TemplateTabAction::TAB_NORMAL);
    tap("templateTab.phrases_mc.t" + std::to_string(i % 20));
  }
  const auto labels = historyLabels();
  // Phrases 0 to 19 and then 0 again make 21 sends, on top of the two valid labels already stored.
  // The size is asserted because front() and back() need a list that is not empty.
  ASSERT_EQ(labels.size(), 20u);
  EXPECT_EQ(labels.front(), "a1");  // the 21st send: phrase 0
  EXPECT_EQ(labels.back(), "a2");   // the oldest kept: the second send
}

TEST_F(TemplateTabTest, APeepingMemberGetsThePhrasePageWithoutStampsAndSendsRequests) {
  // With a catalogue present, the missing stamp page can only come from the peeping kind, not from
  // a lack of stamps.
  setCatalogue("domain=D&category=01:A-3");
  panel->addTab(TemplateTabAction::TAB_PEEP);
  EXPECT_EQ(el("templateTab").currentFrame(), 2);
  EXPECT_FALSE(el("templateTab.greeting_bt").visible());
  tap("templateTab.greeting_bt");  // where it would be: nothing
  EXPECT_EQ(el("templateTab").currentFrame(), 2);
  EXPECT_TRUE(pictures.addresses.empty());
  tap("templateTab.phrases_mc.t3");
  EXPECT_EQ(sent, std::vector<std::string>{"request:" + std::string(MessageResources::TEMPLATE_MESSAGES[3])});
  tap("templateTab.batu_bt");  // closed already: no effect
  EXPECT_FALSE(panel->isView());
}

TEST_F(TemplateTabTest, TheStampPageShowsTheCategoriesAndFillsEachStampsCellAsItsPictureArrives) {
  setCatalogue("domain=D&category=01:A-12,02:B-60,03:C-9");
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  ASSERT_EQ(el("templateTab").currentFrame(), 1);
  ASSERT_EQ(strip().children().size(), 3u);
  EXPECT_EQ(strip().children()[1]->x(), 264);
  // A button can be reached by its index as a name, which the tap paths below depend on.
  EXPECT_EQ(strip().find("1.Category.label_txt"), strip().children()[1]->find("Category.label_txt"));
  // The first category: 12 loads, pictures landing in their cells in any order.
  EXPECT_EQ(pictures.addresses.size(), 12u);
  EXPECT_EQ(panel->stampAction().shownKey(), "ct01");
  answer("ct01_12");
  answer("ct01_5", 0);  // fails: its cell stays empty
  answer("ct01_4");
  ASSERT_EQ(grid().children().size(), 2u);
  // Three columns of 352: stamp 12 has index 11, so row 3 and column 2, giving y = 3 * 352 = 1056
  // and x = 2 * 352 = 704. It arrived first, so the place comes from the number and not from the
  // order of arrival.
  EXPECT_EQ(grid().find("ct01_12")->y(), 1056);
  EXPECT_EQ(grid().find("ct01_12")->x(), 704);
  EXPECT_EQ(grid().find("ct01_5"), nullptr);

  // Another category: the old loads are cancelled, its late pictures never land.
  tap("templateTab.category_mc.content.contentBody.1.Category");
  EXPECT_EQ(panel->stampAction().shownKey(), "ct02");
  EXPECT_EQ(el("templateTab.category_mc.content.contentBody.1.Category").currentFrame(), 3);
  // False means the load is no longer open: changing the category cancelled it.
  EXPECT_FALSE(pictures.answer("https://img.test/ct01_1.png", 352));
  EXPECT_TRUE(grid().children().empty());
  answer("ct02_19");
  answer("ct02_18");
  answer("ct02_60");
  EXPECT_EQ(grid().find("ct02_19")->x(), 0);
  // Stamp 19 has index 18, so row 6: 6 * 352 = 2112, plus 2. Stamp 18, in row 5, has no such
  // extra: 5 * 352 = 1760.
  EXPECT_EQ(grid().find("ct02_19")->y(), 2114);
  EXPECT_EQ(grid().find("ct02_18")->x(), 704);
  EXPECT_EQ(grid().find("ct02_18")->y(), 1760);
  // Row 19 gives 19 * 352 = 6688, and the extra is still 2, so it does not grow with further rows.
  EXPECT_EQ(grid().find("ct02_60")->y(), 6690);
  EXPECT_EQ(grid().find("ct02_60")->width(), 352);

  // Back to the first: its kept pictures come back without loading.
  const auto loads = pictures.addresses.size();
  tap("templateTab.category_mc.content.contentBody.0.Category");
  EXPECT_EQ(grid().children().size(), 2u);
  // Of the 12 stamps, 4 and 12 were kept. The failed stamp 5 is among the ten asked for, so a
  // failure is not remembered and gets another try.
  EXPECT_EQ(pictures.addresses.size(), loads + 10);  // the ten not kept
}

TEST_F(TemplateTabTest, ATappedStampIsSentTheClosedPanelForgetsItsPicturesAndReopensOnTheLastCategory) {
  setCatalogue("domain=D&category=01:A-12,02:B-9");
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  tap("templateTab.category_mc.content.contentBody.1.Category");
  answer("ct02_3");
  ASSERT_NE(grid().find("ct02_3"), nullptr);
  tap("templateTab.stampList_mc.stampScr_mc.content.contentBody.ct02_3");
  loop.runPending();
  EXPECT_EQ(sent, std::vector<std::string>{"stamp:ct02_3"});
  EXPECT_FALSE(panel->isView());
  // Closing empties the cache and also cancels the eight loads still open, nine asked for less the
  // one answered.
  EXPECT_EQ(panel->stampAction().cachedPictures(), 0u);
  EXPECT_EQ(panel->stampAction().loading(), 0u);
  EXPECT_EQ(pictures.openCount(), 0u);

  panel->addTab(TemplateTabAction::TAB_NORMAL);
  EXPECT_EQ(panel->stampAction().shownKey(), "ct02");
  // All nine, including stamp 3, whose picture had arrived before the panel closed.
  EXPECT_EQ(pictures.openCount(), 9u);  // loaded again
}

TEST_F(TemplateTabTest, ThePictureCacheStaysBoundedWhileTheMemberGoesThroughEveryCategory) {
  std::string list;
  // Builds "01:C-60,02:C-60" and so on up to 06, which makes 360 pictures in all.
  for (int c = 1; c <= 6; ++c) list += (c > 1 ? "," : "") + std::string(c < 10 ? "0" : "") + std::to_string(c) + ":C-60";
  setCatalogue(("domain=D&category=" + list).c_str());
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  // The strip does not fit its window: its slider shows and a drag moves it.
  EXPECT_TRUE(el("templateTab.category_mc.scrollBox.slider").visible());
  for (int c = 0; c < 6; ++c) {
    const std::string key = app::categoryKey(c + 1);
    // Set directly instead of by a tap, because the strip is wider than its window and later
    // buttons may lie outside it.
    panel->stampAction().setCategory(key, 60);
    for (int n = 1; n <= 60; ++n) answer(key + "_" + std::to_string(n));
    // The shown category must stay complete: making room in the cache may not take a picture off
    // the grid.
    EXPECT_EQ(grid().children().size(), 60u) << key;
    EXPECT_LE(panel->stampAction().cachedPictures(), app::StampAction::CACHE_LIMIT) << key;
  }
  // Exactly at the limit, so old pictures leave as room is needed and the cache is not simply
  // emptied with each category.
  EXPECT_EQ(panel->stampAction().cachedPictures(), app::StampAction::CACHE_LIMIT);
}

TEST_F(TemplateTabTest, ACategoryStripThatFitsShowsNoSliderAndADragFlingsIt) {
  setCatalogue("domain=D&category=01:A-1,02:B-1");
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  EXPECT_FALSE(el("templateTab.category_mc.scrollBox.slider").visible());
  // Closed before the catalogue changes, so that the next addTab() builds the strip from the six
  // new categories.
  panel->remove();
  setCatalogue("domain=D&category=01:A-1,02:B-1,03:C-1,04:D-1,05:E-1,06:F-1");
  panel->addTab(TemplateTabAction::TAB_NORMAL);
  ASSERT_TRUE(el("templateTab.category_mc.scrollBox.slider").visible());
  // A short drag on a button moves the strip and chooses nothing.
  const auto p = centreOf(*strip().children()[2]->find("Category"));
  down(p);
  move({p.x - 20, p.y});
  up({p.x - 20, p.y});
  // Gives the fling time to come to rest, since the strip goes on moving after the finger lifts.
  loop.advance(5000);
  EXPECT_EQ(panel->stampAction().shownKey(), "ct01");
  // -30 - 140 = -170, well beyond the 20 pixels the finger moved. The category is still the first
  // one, so the press on the third button did not count as a tap.
  EXPECT_DOUBLE_EQ(strip().x(), -20 * 1.5 - 20 * 7);
}

}  // namespace
