/*
 * Checks how a chat log becomes rich-text paragraphs, stamp pictures and links that can be tapped.
 * Each write hands over the complete log, and the paragraphs, the height and the set of loaded
 * stamps are brought in line with it. The fake layouter gives fixed line heights and counts its
 * measurements, while the fake loader holds each picture request until a test answers it. Taps go
 * through the stage as pointer events.
 */
#include "app/chat/c_log.h"

#include <gtest/gtest.h>

#include "runtime/core/virtual_loop.h"
#include "runtime/display/stage.h"
#include "tests/support/fake_rich_text_layouter.h"
#include "tests/support/fake_stamp_picture_loader.h"

namespace {

using app::ChatLog;
using app::ChatLogEntry;
using app::CLog;
using rt::display::RichPicture;
using rt::display::RichSpan;

struct CLogTest : ::testing::Test {
  rt::VirtualLoop loop;
  rt::display::Stage stage{loop, 1080, 1920};
  testing_support::FakeRichTextLayouter layouter;
  testing_support::FakeStampPictureLoader loader{loop};
  rt::display::Element::Ptr tx = rt::display::Element::create("tx");
  // Feeds the number at the end of each stamp address. It counts 1, 2, 3, so a test can tell a
  // fresh load from a reused one by its address.
  double nextRandom = 1;
  std::vector<std::string> opened;
  // Declared last so that it is destroyed first, while the element, layouter and loader it was
  // given still exist.
  std::unique_ptr<CLog> clog;

  void SetUp() override {
    stage.root().addChild(tx);
    clog = std::make_unique<CLog>(*tx, CLog::CHAT_KIND_MALE, layouter, loader, [this] { return nextRandom++; },
                                  app::CLogOutcomes{[this](const std::string& a) { opened.push_back(a); }});
    clog->setStampDomain("https://img/");
  }
  static ChatLogEntry entry(std::string handle, std::string text, std::string color = "#dd4444") {
    return {std::move(handle), std::move(text), std::move(color), 0, 0};
  }
  const std::vector<rt::display::RichItem>& items(std::size_t i) { return clog->view().paragraphs().at(i).items; }
  // Press and release are separate points, so the same helper makes a tap or a drag. Running the
  // loop afterwards lets posted handlers finish before the test looks at the result.
  void tap(rt::display::Point p, rt::display::Point release) {
    stage.pointerDown(p);
    stage.pointerUp(release);
    loop.runPending();
  }
};

TEST_F(CLogTest, EachEntryIsOneParagraphWithItsHandleColourAndSize) {
  clog->write({entry("A", "hi"), entry("", "x", ""), entry("B", "*stamp*ct01_3", "#009F9F")});
  ASSERT_EQ(clog->view().paragraphs().size(), 3u);
  const auto red = rt::display::Color::rgb(0xDD4444);
  EXPECT_EQ(items(0), (std::vector<rt::display::RichItem>{RichSpan{"A> ", red, 48, false, false, {}},
                                                         RichSpan{"hi", red, 48, false, false, {}}}));
  EXPECT_EQ(std::get<RichSpan>(items(1)[0]).text, "");  // no handle, no prefix
  EXPECT_EQ(std::get<RichSpan>(items(1)[1]).color, rt::display::Color::rgb(0));  // no colour: black
  ASSERT_EQ(items(2).size(), 4u);  // handle, "\n", the stamp on its own line, "\n"
  EXPECT_EQ(std::get<RichSpan>(items(2)[1]).text, "\n");
  // The picture item reserves 352 by 352 before any picture has arrived; the loader has answered
  // nothing at this point.
  EXPECT_EQ(std::get<RichPicture>(items(2)[2]), (RichPicture{"ct01_3", 352, 352}));
  EXPECT_EQ(std::get<RichSpan>(items(2)[3]).text, "\n");
  clog->setFontSize(20);
  // Writes again after the size change, because the check is on the paragraphs this write builds:
  // 20 instead of the 48 above.
  clog->write({entry("A", "hi")});
  EXPECT_EQ(std::get<RichSpan>(items(0)[1]).size, 20);
}

TEST_F(CLogTest, TheViewGrowsWithTheLogAndMeasuresOnlyNewParagraphs) {
  ChatLog log{entry("A", "one")};
  clog->write(log);
  const double one = clog->view().height();
  EXPECT_EQ(one, 60);
  log.push_back(entry("A", "*stamp*s1"));
  clog->write(log);
  EXPECT_EQ(clog->view().height(), one + 60 + 352 + 60 + 60);  // the line after the stamp is empty
  // The next write passes three entries, yet the count may rise by one: the first two paragraphs
  // keep their earlier measurements.
  const int measured = layouter.measured;
  log.push_back(entry("A", "three"));
  clog->write(log);
  EXPECT_EQ(layouter.measured, measured + 1);
}

TEST_F(CLogTest, AStampIsLoadedOncePerNameWhileItStaysInTheLog) {
  // Two entries share one name, so a single request goes out, with the first random number in its
  // address.
  clog->write({entry("A", "*stamp*ct01_3"), entry("B", "*stamp*ct01_3")});
  ASSERT_EQ(loader.addresses, (std::vector<std::string>{"https://img/ct01_3.png?d=1"}));
  ASSERT_TRUE(loader.answer("https://img/ct01_3.png?d=1", 4));
  loop.runPending();
  ASSERT_NE(clog->view().picture("ct01_3"), nullptr);
  // Entry A is gone but B still shows ct01_3, so that stamp and its address stay. Only ct02_1 is
  // requested, using up number 2, which is why the reload at the end of the test gets 3.
  clog->write({entry("B", "*stamp*ct01_3"), entry("C", "*stamp*ct02_1")});  // rewritten: no new load for ct01_3
  EXPECT_EQ(loader.addresses.size(), 2u);
  EXPECT_EQ(clog->stampAddress("ct01_3"), "https://img/ct01_3.png?d=1");
  clog->write({entry("C", "text")});  // both names left the log
  EXPECT_EQ(clog->stampCount(), 0u);
  EXPECT_EQ(clog->view().pictureCount(), 0u);
  EXPECT_EQ(loader.cancelled, 1);  // ct02_1 was still loading
  EXPECT_EQ(loader.openCount(), 0u);
  clog->write({entry("D", "*stamp*ct01_3")});  // back again: a new load at a new address
  EXPECT_EQ(loader.addresses.back(), "https://img/ct01_3.png?d=3");
}

TEST_F(CLogTest, AFailedPictureLeavesItsAreaAndClearPictForgetsStamps) {
  clog->write({entry("A", "*stamp*s1")});
  const double height = clog->view().height();
  // Answering with 0 makes the load fail. The height was taken before the answer, so its staying
  // equal shows that the layout does not depend on the picture arriving.
  ASSERT_TRUE(loader.answer("https://img/s1.png?d=1", 0));
  loop.runPending();
  EXPECT_EQ(clog->view().picture("s1"), nullptr);
  EXPECT_EQ(clog->view().height(), height);
  // Paragraphs and stamps go, but the log itself is kept, which is what lets setWidth build the
  // paragraph again. The stamp is then new to the list and takes random number 2.
  clog->clearPict();
  EXPECT_TRUE(clog->view().paragraphs().empty());
  EXPECT_EQ(clog->stampCount(), 0u);
  clog->setWidth(900, false);  // the kept log again, with a new address
  EXPECT_EQ(clog->view().paragraphs().size(), 1u);
  EXPECT_EQ(clog->stampAddress("s1"), "https://img/s1.png?d=2");
}

TEST_F(CLogTest, SetWidthBeforeAnyWriteChangesOnlyTheSizeAndKeepHeightHoldsIt) {
  clog->setWidth(800, false);
  EXPECT_EQ(clog->view().textWidth(), 800);
  EXPECT_TRUE(clog->view().paragraphs().empty());
  clog->write({entry("A", "one"), entry("A", "two")});
  // The flag freezes the height at the current two lines of 60, so 120 stays even after the log
  // shrinks to one line.
  clog->setWidth(700, true);
  EXPECT_EQ(clog->view().height(), 120);
  clog->write({entry("A", "one")});
  EXPECT_EQ(clog->view().height(), 120);  // held until the next setWidth without the flag
  clog->setWidth(700, false);
  EXPECT_EQ(clog->view().height(), 60);
}

TEST_F(CLogTest, ATapOnALinkOpensItAndADragDoesNot) {
  clog->write({entry("SYSTEM", "%Tsee %L@C0000ff@Lhttps://site/page@Bhere")});
  tap({100, 20}, {104, 26});
  EXPECT_EQ(opened, (std::vector<std::string>{"https://site/page"}));
  // Starts on the same spot as the tap above, so the move alone decides: 4 across and 6 down still
  // counted as a tap, 11 down does not.
  tap({100, 20}, {100, 31});
  EXPECT_EQ(opened.size(), 1u);
}

TEST_F(CLogTest, ARefusedLinkIsNoLinkToTap) {
  // The address is dropped while its label remains as text, so the tap finds nothing to open.
  clog->write({entry("SYSTEM", "%Tsee %L@Ljavascript:alert(1)@Bhere")});
  tap({100, 20}, {100, 20});
  EXPECT_TRUE(opened.empty());
}

TEST_F(CLogTest, AMegabyteLineIsCutAndStillRenders) {
  clog->write({entry("A", std::string(1 << 20, 'x') + "%%*stamp*s1")});
  ASSERT_EQ(clog->view().paragraphs().size(), 1u);
  // Item 0 is the handle, item 1 the text. Each x is one byte, so the cut falls exactly on the
  // limit with no character to step back over.
  EXPECT_EQ(std::get<RichSpan>(items(0)[1]).text.size(), app::ChatLineMarkup::kMaxTextBytes);
  EXPECT_EQ(clog->stampCount(), 0u);  // the stamp lay beyond the cut
}

}  // namespace
