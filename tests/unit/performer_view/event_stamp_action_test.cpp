// The event stamp card on the shipped design, on the virtual clock: the state answer, the
// countdown's ticks and checks, added stamps and their marks, the claim, option item 10.

#include "app/view/performer/event_stamp_action.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "performer_view_fixture.h"
#include "tests/support/fake_http_client.h"

namespace {

using app::performer::EventStampAction;

// Drives the card through a fake site: each test sends back the answers by hand and moves the
// virtual clock. The card is declared last, so it is destroyed before the client and settings it
// was created with.
struct EventStampActionTest : PerformerViewFixture {
  testing_support::FakeHttpClient http{loop};
  app::DeploymentSettings settings;
  std::unique_ptr<EventStampAction> card;

  // Replaces the card of an earlier call. Option 10 is passed to create() as it is; "X" is the
  // value that switches the card off.
  void make(std::string_view option10 = "O") {
    card = EventStampAction::create(host, http, settings, controls, 101, option10);
    ASSERT_NE(card, nullptr);
  }
  // Creates the card and answers its state request.
  void makeWith(const std::string& state) {
    // The count is taken relative to what was sent before, because a test may call this several
    // times on one client. Creating the card must send exactly one request.
    const auto before = http.sent().size();
    make();
    ASSERT_EQ(http.sent().size(), before + 1);
    answerLast(state);
  }
  // Answers the newest request, so one must have been sent. Running the loop afterwards lets the
  // card handle the answer before the test checks it.
  void answerLast(const std::string& body) {
    http.answer(http.sent().back().id, 200, body);
    loop.runPending();
  }
  const std::string& lastUrl() { return http.sent().back().request.url; }
  // Compares the start only, because the addresses end in a d value that the tests leave open.
  bool lastIs(const std::string& start) { return lastUrl().rfind(start, 0) == 0; }
  rt::display::Element& part(const std::string& path) { return el(card->card(), path); }
  std::string text(const std::string& path) { return textOf(card->card(), path); }
  std::string clock() { return text("_mm") + ":" + text("_ss"); }
  // Counts the visible marks among _on1 to _on10 without saying which they are; where the position
  // matters a test looks at the mark itself.
  int marksShown() {
    int n = 0;
    for (int i = 1; i <= 10; ++i) n += part("_on" + std::to_string(i)).visible() ? 1 : 0;
    return n;
  }
};

TEST_F(EventStampActionTest, AStateAnswerShowsTheCardAndStartsTheCountdown) {
  make();
  EXPECT_TRUE(lastIs("https://127.0.0.1:8443/common/stamp/check.php?flag=0&performerCode=101&d="));
  // The card exists but stays out of the view until the state is known.
  EXPECT_EQ(card->card().parent(), nullptr);
  // The answer holds the marks and the interval in minutes: 3 marks, 20 minutes. A line end after
  // it is accepted.
  answerLast("3,20\n");
  EXPECT_EQ(card->card().parent(), view.get());
  EXPECT_TRUE(card->isView());
  EXPECT_EQ(marksShown(), 3);
  EXPECT_TRUE(part("_on3").visible());
  // The text shows the stamps still missing, 10 - 3 = 7.
  EXPECT_EQ(text("_pts"), "7");
  EXPECT_EQ(clock(), "20:00");
  loop.advance(1000);
  EXPECT_EQ(clock(), "19:59");
  EXPECT_FALSE(part("_comp").visible());
}

TEST_F(EventStampActionTest, AFullCardOffersTheClaimAtOnce) {
  makeWith("10,20");
  EXPECT_TRUE(part("_comp").shown());
  EXPECT_EQ(part("_comp").currentFrame(), EventStampAction::LOOK_CLAIM);
  EXPECT_EQ(clock(), "--:--");
  // A full card has no countdown: five minutes bring no tick and no request beyond the first.
  loop.advance(5 * 60 * 1000);
  EXPECT_EQ(clock(), "--:--");
  EXPECT_EQ(http.sent().size(), 1u);
}

TEST_F(EventStampActionTest, MalformedStatesShowNoCardAndEarnNothing) {
  // In turn: nothing, one field, three fields, no number, more marks than the card's ten, and an
  // interval of zero.
  for (const char* body : {"", "3", "3,20,1", "a,20", "11,20", "3,0"}) {
    makeWith(body);
    const auto sent = http.sent().size();
    EXPECT_EQ(card->card().parent(), nullptr) << body;
    EXPECT_FALSE(card->isView()) << body;
    card->eventView(true);
    card->startCount();
    // Longer than the 20 minutes named in the bodies, so a countdown that had started in spite of
    // the bad answer would have sent a request by now.
    loop.advance(30 * 60 * 1000);
    EXPECT_FALSE(card->isView()) << body;
    EXPECT_EQ(http.sent().size(), sent) << body;
  }
}

TEST_F(EventStampActionTest, AnEndedCountdownAddsAStampWhoseMarksPress) {
  makeWith("3,1");
  // One second short of the interval: the clock still runs and no stamp has been asked for.
  loop.advance(59 * 1000);
  EXPECT_EQ(clock(), "00:01");
  EXPECT_EQ(http.sent().size(), 1u);
  loop.advance(1000);
  ASSERT_EQ(http.sent().size(), 2u);
  EXPECT_TRUE(lastIs("https://127.0.0.1:8443/common/stamp/check.php?flag=1&performerCode=101&d="));
  loop.advance(5000);  // stopped while the site answers
  EXPECT_EQ(http.sent().size(), 2u);
  // The answer is the new total, not the number added: 5 after 3 means that marks 4 and 5 are new
  // and the third one stays still.
  answerLast("5\r\n");
  EXPECT_EQ(marksShown(), 5);
  EXPECT_EQ(text("_pts"), "5");
  EXPECT_DOUBLE_EQ(part("_on3").scaleX(), 1);
  EXPECT_DOUBLE_EQ(part("_on4").scaleX(), EventStampAction::MARK_START_SCALE);
  EXPECT_DOUBLE_EQ(part("_on5").scaleY(), EventStampAction::MARK_START_SCALE);
  // Each frame takes 1 off the scale of a new mark. After this frame and the three below it is
  // back at 1 with no rotation left.
  loop.advance(EventStampAction::MARK_FRAME_MS);
  EXPECT_DOUBLE_EQ(part("_on5").scaleX(), EventStampAction::MARK_START_SCALE - 1);
  loop.advance(3 * EventStampAction::MARK_FRAME_MS);
  for (const char* m : {"_on4", "_on5"}) {
    EXPECT_DOUBLE_EQ(part(m).scaleX(), 1) << m;
    EXPECT_DOUBLE_EQ(part(m).rotation(), 0) << m;
  }
  // The answer also starts a new interval at the full minute, and the count goes down from there.
  EXPECT_EQ(clock(), "01:00");
  loop.advance(1000);
  EXPECT_EQ(clock(), "00:59");
}

TEST_F(EventStampActionTest, TicksStopOffAirAndAreSkippedWhileDisconnected) {
  makeWith("0,20");
  loop.advance(3000);
  EXPECT_EQ(clock(), "19:57");
  controls.connected = false;
  // Ticks without a connection are dropped and not made up later: five seconds pass at 19:57, and
  // the next connected tick shows 19:56.
  loop.advance(5000);
  EXPECT_EQ(clock(), "19:57");
  controls.connected = true;
  loop.advance(1000);
  EXPECT_EQ(clock(), "19:56");
  // A break: the count rests and goes on from where it was.
  card->stopCount();
  card->eventView(false);
  EXPECT_FALSE(card->isView());
  loop.advance(60000);
  card->eventView(true);
  card->startCount();
  loop.advance(1000);
  EXPECT_EQ(clock(), "19:55");
  // Off air or off her screen the countdown stops itself.
  controls.onAir = false;
  // This one tick finds her off air and ends the countdown without counting. Being on air again
  // does not revive it; it takes another startCount().
  loop.advance(1000);
  controls.onAir = true;
  loop.advance(5000);
  EXPECT_EQ(clock(), "19:55");
  controls.screenShown = false;
  // Started anew, so that now the hidden screen alone is the reason for the stop.
  card->startCount();
  loop.advance(1000);
  controls.screenShown = true;
  loop.advance(5000);
  EXPECT_EQ(clock(), "19:55");
}

TEST_F(EventStampActionTest, TheRulePanelOpensAndCloses) {
  makeWith("3,20");
  EXPECT_FALSE(part("_info").visible());
  tap(card->card(), "_rule");
  EXPECT_TRUE(part("_info").shown());
  // The panel repeats the interval from the state answer, in minutes.
  EXPECT_EQ(text("_info.interval_tx"), "20");
  tap(card->card(), "_info._back");
  EXPECT_FALSE(part("_info").visible());
}

TEST_F(EventStampActionTest, AGrantedClaimEmptiesTheCardAndItsCloseStartsAgain) {
  // Nine marks and one minute: a single added stamp fills the card.
  makeWith("9,1");
  loop.advance(60 * 1000);
  answerLast("10");
  EXPECT_FALSE(part("_comp").visible());  // after the tenth mark's press
  loop.advance(4 * EventStampAction::MARK_FRAME_MS);
  EXPECT_TRUE(part("_comp").shown());
  EXPECT_EQ(clock(), "--:--");

  tap(card->card(), "_comp");
  // The three requests are the state, the added stamp and this claim.
  ASSERT_EQ(http.sent().size(), 3u);
  EXPECT_TRUE(
      lastIs("https://127.0.0.1:8443/pelm/fss/16605/"
             "increase_performerpoint?point=100&key=lumo_stamp_bonus&performerCode=101&d="));
  tap(card->card(), "_comp");  // a claim under way takes no second tap
  EXPECT_EQ(http.sent().size(), 3u);
  // An empty body grants the claim. The card then sends a request of its own, flag=2, and empties
  // its marks once that is answered.
  answerLast("");
  ASSERT_EQ(http.sent().size(), 4u);
  EXPECT_TRUE(lastIs("https://127.0.0.1:8443/common/stamp/check.php?flag=2&performerCode=101&d="));
  answerLast("");
  EXPECT_EQ(marksShown(), 0);
  EXPECT_EQ(text("_pts"), "10");
  EXPECT_EQ(part("_comp").currentFrame(), EventStampAction::LOOK_CLAIMED);
  // In the claimed look a tap on the panel sends nothing; only its _back closes it.
  tap(card->card(), "_comp");
  EXPECT_EQ(http.sent().size(), 4u);
  tap(card->card(), "_comp._back");
  EXPECT_FALSE(part("_comp").visible());
  EXPECT_EQ(part("_comp").currentFrame(), EventStampAction::LOOK_CLAIM);
  // Closing puts the claim look back for the next full card and starts the interval from its full
  // length.
  EXPECT_EQ(clock(), "01:00");
  loop.advance(1000);
  EXPECT_EQ(clock(), "00:59");
}

TEST_F(EventStampActionTest, ARefusedClaimStaysUnclaimableForTheStay) {
  makeWith("10,20");
  tap(card->card(), "_comp");
  // Any text in this answer counts as a refusal here: no flag=2 request follows, and the panel
  // keeps its claim look although further taps do nothing.
  answerLast("already paid\n");
  EXPECT_TRUE(part("_comp").shown());
  EXPECT_EQ(part("_comp").currentFrame(), EventStampAction::LOOK_CLAIM);
  tap(card->card(), "_comp");
  EXPECT_EQ(http.sent().size(), 2u);
}

TEST_F(EventStampActionTest, OptionTenXSwitchesTheCardOff) {
  // create() still returns a card, so callers need no special case, but it asks the site nothing
  // and later calls leave it hidden.
  make("X");
  EXPECT_TRUE(http.sent().empty());
  card->eventView(true);
  card->startCount();
  loop.advance(30 * 60 * 1000);
  EXPECT_FALSE(card->isView());
  EXPECT_EQ(card->card().parent(), nullptr);
  EXPECT_TRUE(http.sent().empty());
}

}  // namespace
