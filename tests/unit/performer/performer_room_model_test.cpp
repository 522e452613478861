// The performer's room model without a connection: the member list and its automatic
// logout rule, the line writer's colours, filters and history, the typing line, whisper
// labels, her line's preparation and the clamping of the server's periods.
#include <gtest/gtest.h>

#include <cmath>

#include "app/chat/chat_line_markup.h"
#include "app/performer/interval_clamp.h"
#include "app/performer/live_util.h"
#include "app/performer/member_list.h"
#include "app/performer/performer_room_log.h"
#include "app/performer/performer_publisher.h"
#include "app/performer/performer_speak.h"
#include "tests/support/fake_media_devices.h"

namespace {

using app::performer::MemberListAS;
using app::performer::PerformerRoomLog;
using app::performer::PreparedLine;
using rt::amf0::Value;

// Builds a member table as the server sends it: an AMF0 object with the member's code as the key
// and the label as the value.
Value table(std::vector<std::pair<std::string, std::string>> rows) {
  Value t = Value::object();
  for (auto& [key, label] : rows) t.set(key, Value(label));
  return t;
}

// One call of the list's update. The number of peepers is given separately from the rows, so a
// case must keep the two in agreement itself.
struct Step {
  std::vector<std::pair<std::string, std::string>> rows;
  int peepers;
};
struct LogoutCase {
  const char* name;
  bool forceWithoutPeeping;
  std::vector<Step> steps;
  // Earlier verdicts are overwritten in the loop, so only the step that ends the case is judged.
  bool loggedOut;  // after the last step
};

class AutomaticLogout : public ::testing::TestWithParam<LogoutCase> {};

TEST_P(AutomaticLogout, FollowsTheRule) {
  const auto& c = GetParam();
  MemberListAS list(c.forceWithoutPeeping);
  bool out = false;
  for (const auto& step : c.steps) out = list.update(table(step.rows), step.peepers).autoLogout;
  EXPECT_EQ(out, c.loggedOut);
}

// A peeper is known by the mark 【の】 at the start of the label, not by the code.
const std::pair<std::string, std::string> kTaro{"2001", "たろう"}, kJiro{"2002", "じろう"},
    kPeeper{"2003", "【の】さぶろう"};

// Without the forced rule, one chatting member becoming none logs her out even with a peeper
// there, while two leaving in one update do not. With the forced rule a remaining peeper holds the
// logout back, and an empty room brings it, whether two chatting members or only a peeper were
// there before. The owner's entry alone was never a member, so nothing has left.
INSTANTIATE_TEST_SUITE_P(
    Members, AutomaticLogout,
    ::testing::Values(LogoutCase{"lastOfOneLeavesEvenWithPeepers", false, {{{kTaro}, 0}, {{kPeeper}, 1}}, true},
                      LogoutCase{"twoLeavingAtOnceStay", false, {{{kTaro, kJiro}, 0}, {{}, 0}}, false},
                      LogoutCase{"forcedWaitsForThePeepers", true, {{{kTaro}, 0}, {{kPeeper}, 1}}, false},
                      LogoutCase{"forcedFollowsTwoToNoneAfterAPeeper", true,
                                 {{{kTaro, kJiro, kPeeper}, 1}, {{}, 0}}, true},
                      LogoutCase{"forcedOnlyPeepersLeaving", true, {{{kPeeper}, 1}, {{}, 0}}, true},
                      LogoutCase{"ownerAloneCountsNone", false, {{{{"owner", "x"}}, 0}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Of three entries the owner is dropped, which leaves two rows: one chatting and one peeping. The
// sound belongs to the step from 0 to 1, so a first list with two members is silent.
TEST(MemberList, CountsPeepersByTheirMarkSkipsTheOwnerAndSoundsOnTheFirstMemberOnly) {
  MemberListAS list;
  auto first = list.update(table({{"owner", "x"}, kTaro, kPeeper}), 1);
  EXPECT_EQ(first.chatting, 1);
  EXPECT_EQ(list.peepingMembers(), 1);
  EXPECT_EQ(list.rows().size(), 2u);
  EXPECT_TRUE(first.entrySound);
  EXPECT_TRUE(list.isPeeping());
  MemberListAS other;
  EXPECT_FALSE(other.update(table({kTaro, kJiro}), 0).entrySound) << "0 -> 2";
}

// The conditions the log asks about. The callbacks read them at each call, so a test can change
// them between two lines.
struct Stay {
  bool shown = true;
  bool twoShot = false;
  bool chatting = true;
};

struct LogTest : ::testing::Test {
  Stay stay;
  int changes = 0;
  std::string typing;
  // Stands after the fields its callbacks use, so they exist before the log is built and outlive
  // it.
  PerformerRoomLog log{{.screenShown = [this] { return stay.shown; },
                        .ownHandle = [] { return std::string("さくら"); },
                        .twoShotRunning = [this] { return stay.twoShot; },
                        .chatting = [this] { return stay.chatting; },
                        .fontSize = [] { return 72; }},
                       {.logChanged = [this](const app::ChatLog&) { ++changes; },
                        .typingChanged = [this](const std::string& l) { typing = l; }}};
};

// Her own line gets a fixed colour for display in place of the one sent. A system line turns
// yellow whatever colour it came with. A member's black becomes grey, and other member colours
// stay as sent.
TEST_F(LogTest, DisplayColoursFollowWhoWroteTheLine) {
  log.writeWel("さくら", "a", "#FF0066", 0);
  log.writeWel("SYSTEM", "b", "#123456", 0);
  log.writeWel("たろう", "c", "#000000", 0);
  log.writeWel("たろう", "d", "#009F9F", 0);
  const auto& d = log.display();
  ASSERT_EQ(d.size(), 4u);
  EXPECT_EQ(d[0].color, "#FF4880");
  EXPECT_EQ(d[1].color, "#FFF000");
  EXPECT_EQ(d[1].handle, "") << "system lines show no name";
  EXPECT_EQ(d[2].color, "#666666");
  EXPECT_EQ(d[3].color, "#009F9F");
}

// The level 2 hides a line unless it comes from 事務局. The last line has the visible level 0 but is
// written while the screen is not shown, so only y is left.
TEST_F(LogTest, HiddenLinesShowOnlyFromTheOfficeAndNothingShowsOffScreen) {
  log.writeWel("たろう", "x", "#000001", 2);
  log.writeWel("事務局", "y", "#000001", 2);
  stay.shown = false;
  log.writeWel("たろう", "z", "#009F9F", 0);
  ASSERT_EQ(log.display().size(), 1u);
  EXPECT_EQ(log.display()[0].text, "y");
}

// The handle is 100,000 bytes and the text 1,048,576. Both are cut when the line is taken in, so
// one huge line cannot fill the memory through the display or the history.
TEST_F(LogTest, OverLongLinesAndHandlesAreKeptOnlyAsFarAsTheCommentListShows) {
  log.writeWel(std::string(100'000, 'h'), std::string(1 << 20, 'x'), "#009F9F", 0);
  ASSERT_EQ(log.display().size(), 1u);
  EXPECT_EQ(log.display()[0].text.size(), app::ChatLineMarkup::kMaxTextBytes);
  EXPECT_EQ(log.display()[0].handle.size(), app::ChatLineMarkup::kMaxHandleBytes);
  ASSERT_EQ(log.history().size(), 1u);
  EXPECT_EQ(log.history()[0].text.size(), app::ChatLineMarkup::kMaxTextBytes) << "nor in the history handed on";
}

TEST_F(LogTest, TheHistoryKeepsTheLast50LinesWhileChattingOutsideATwoShot) {
  for (int i = 0; i < 60; ++i) log.writeWel("たろう", "line " + std::to_string(i), "#009F9F", 0);
  log.writeSystem("system");
  stay.twoShot = true;
  log.writeWel("たろう", "in the two-shot", "#009F9F", 0);
  ASSERT_EQ(log.history().size(), 50u);
  EXPECT_EQ(log.history().front().text, "line 10");
  EXPECT_EQ(log.history().back().text, "line 59");
  EXPECT_EQ(log.history().back().size, 72);
  EXPECT_EQ(log.display().size(), 40u);
  const Value list = log.historyList();
  EXPECT_EQ(list.items().size(), 50u);
  // The list made for other members gives sizesp as 16, although the line kept in the history has
  // the size 72.
  EXPECT_EQ(list.items()[0]["sizesp"].asInt(), 16);
}

// Only ショット is replaced, so the digit before it stays. The starred mark *のぞき* turns into のぞき会員様
// and loses its stars.
TEST_F(LogTest, ShotBecomesShotInLatinAndThePeepingMarkIsSpelledOut) {
  log.writeWel("SYSTEM", "2ショット*のぞき*から", "#FFF000", 0);
  EXPECT_EQ(log.display().back().text, "2SHOTのぞき会員様から");
}

// Her own handle is never listed. A handle reported twice stands there twice, as two members may
// bear the same name, and a line from that handle clears both entries.
TEST_F(LogTest, TheTypingLineListsEveryTypingHandleAndALineRemovesItsWriter) {
  log.changeInputStatus("たろう", true);
  log.changeInputStatus("たろう", true);
  log.changeInputStatus("じろう", true);
  log.changeInputStatus("さくら", true);
  EXPECT_EQ(typing, "たろう、たろう、じろうさんが入力中");
  log.writeWel("たろう", "hi", "#009F9F", 0);
  EXPECT_EQ(typing, "じろうさんが入力中");
}

// The table holds a flag under the member's code and a number under the code with _no. The number
// becomes letters counted as in spreadsheet columns: 26 is Z, 27 would be AA, and 28 = 26 + 2 is
// AB. A sender who is not in the table keeps the handle, with the whisper mark and the points
// added.
TEST_F(LogTest, WhispersOfPeepersCarryTheirLabelOthersEarnPoints) {
  Value peep = Value::object({{"123", Value(true)}, {"123_no", Value(28)}});
  log.whisper("123", "たろう", "見てます", "#009F9F", peep);
  EXPECT_EQ(log.display().back().handle, "のぞき会員様(AB)");
  peep.set("123_no", Value(26));
  log.whisper("123", "たろう", "見てます", "#009F9F", peep);
  EXPECT_EQ(log.display().back().handle, "のぞき会員様(Z)");
  log.whisper("2001", "たろう(非公開)", "ないしょ", "#009F9F", peep);
  EXPECT_EQ(log.display().back().handle, "たろう(非公開)(ナイショ話)");
  EXPECT_EQ(log.display().back().text, "ないしょ(100pts獲得)");
  EXPECT_TRUE(log.history().empty()) << "a whisper to her is never handed to other members";
}

// A first visit counts as no purchase. For a later one the date is kept and the time of day
// dropped.
TEST(VisitSummary, FirstVisitOrTheLastVisitsDateAndThePurchaseMark) {
  EXPECT_EQ(PerformerRoomLog::visitSummary("初訪問"), "初ログイン/購入無");
  EXPECT_EQ(PerformerRoomLog::visitSummary("前回:2026/12/01 21:00 購入有"), "前回2026/12/01/購入有");
  // 312 = 11 * 26 + 26, the 11th letter K followed by Z. That is the last number with a label; 313
  // gives none.
  EXPECT_EQ(PerformerRoomLog::peeperLabel(312), "KZ");
  EXPECT_EQ(PerformerRoomLog::peeperLabel(313), "");
}

struct SpeakCase {
  const char* name;
  std::string typed;
  PreparedLine::Kind kind;
  // Empty for each kind other than Send, because the text of a line that stays is not handed back.
  std::string sent;
};

class Speak : public ::testing::TestWithParam<SpeakCase> {};

TEST_P(Speak, PreparesHerLine) {
  const auto& c = GetParam();
  const auto line = app::performer::prepareSpeak(c.typed, {"電話番号"});
  EXPECT_EQ(line.kind, c.kind);
  EXPECT_EQ(line.text, c.sent);
}

// The limit of 50 applies after escaping. <b> grows from 3 to 9 characters, so 41 more make 50 and
// go out, and 42 make 51 and stay. Line breaks are taken out first, which leaves nothing of a line
// made of breaks alone, while blanks count as text. A forbidden word is found inside a longer line
// too.
INSTANTIATE_TEST_SUITE_P(
    Performer, Speak,
    ::testing::Values(SpeakCase{"breaksOnly", "\n\r\n", PreparedLine::Kind::Empty, ""},
                      SpeakCase{"spacesAreSent", "   ", PreparedLine::Kind::Send, "   "},
                      SpeakCase{"escapedCountsNine", "<b>" + std::string(41, 'a'), PreparedLine::Kind::Send,
                                "&lt;b&gt;" + std::string(41, 'a')},
                      SpeakCase{"escapedPastFifty", "<b>" + std::string(42, 'a'), PreparedLine::Kind::TooLong, ""},
                      SpeakCase{"forbidden", "電話番号は？", PreparedLine::Kind::Forbidden, ""},
                      SpeakCase{"breaksInsideGo", "こん\nばんは", PreparedLine::Kind::Send, "こんばんは"}),
    [](const auto& info) { return std::string(info.param.name); });

// The arguments are the picture's width and height, then the box's. When both sides are too large,
// the shape of the box decides which side is fitted, so the other may stick out: 1000 x 200 in 160
// x 120 is scaled by 120 / 200 to 600 x 120. With a square box the picture's longer side is
// fitted. When one side alone is too large, that side is fitted: 100 x 240 is halved to 50 x 120.
TEST(PictureFit, ThePictureIsFittedIntoItsBoxByTheFirstMatchingCase) {
  using app::performer::setPictSize;
  const auto is = [](app::performer::PictSize s, int w, int h) { return s.width == w && s.height == h; };
  EXPECT_TRUE(is(setPictSize(1000, 200, 160, 120), 600, 120)) << "wider box: by height, may stay wider";
  EXPECT_TRUE(is(setPictSize(400, 800, 120, 160), 120, 240)) << "taller box: by width";
  EXPECT_TRUE(is(setPictSize(300, 600, 100, 100), 50, 100)) << "square box, taller picture";
  EXPECT_TRUE(is(setPictSize(600, 300, 100, 100), 100, 50)) << "square box, wider picture";
  EXPECT_TRUE(is(setPictSize(80, 60, 160, 120), 80, 60)) << "smaller: unchanged";
  EXPECT_TRUE(is(setPictSize(100, 240, 160, 120), 50, 120)) << "only taller";
  EXPECT_TRUE(is(setPictSize(320, 60, 160, 120), 160, 30)) << "only wider";
}

TEST(IntervalClamp, ZeroNegativeAndAbsurdPeriodsAreKeptInRange) {
  using app::performer::clampInterval;
  // Lowest value, highest value and the one used when the period makes no sense.
  const app::performer::IntervalRange range{5, 600, 60};
  EXPECT_EQ(clampInterval("t", 0, range), 60);
  EXPECT_EQ(clampInterval("t", -3, range), 60);
  // NaN has to get the default like zero and negative values. It compares false with both bounds,
  // so clamping alone would let it through.
  EXPECT_EQ(clampInterval("t", std::nan(""), range), 60);
  // Positive values are pulled to the nearer bound and do not get the default: 1 becomes 5, and
  // 1e12 becomes 600.
  EXPECT_EQ(clampInterval("t", 1, range), 5);
  EXPECT_EQ(clampInterval("t", 1e12, range), 600);
  EXPECT_EQ(clampInterval("t", 30, range), 30);
}

}  // namespace

namespace {

// A camera that delivers no tags and no preview. The tests read only the mode and quality that
// were set on it.
class PositionedCamera final : public rt::media::Camera {
 public:
  PositionedCamera(const char* name, rt::media::CameraPosition p) : Camera(name, p) {}
  void startCapture(TagHandler) override {}
  void stopCapture() override {}
  std::shared_ptr<rt::display::FrameSource> preview() override { return nullptr; }
};

// The back camera first in the device's order, the front one second.
struct TwoCameras final : rt::media::MediaDevices {
  PositionedCamera back{"back", rt::media::CameraPosition::Back};
  PositionedCamera front{"front", rt::media::CameraPosition::Front};
  testing_support::FakeMicrophone microphone;
  // The pointers lead to members of this struct, so it has to outlive the publisher that is given
  // them.
  std::vector<rt::media::Camera*> cameras() override { return {&back, &front}; }
  // The default is the back camera on purpose: a publisher that simply took the default, or the
  // first in the list, would fail the test for the front one.
  rt::media::Camera* defaultCamera() override { return &back; }
  rt::media::Microphone* defaultMicrophone() override { return &microphone; }
  std::unique_ptr<rt::media::StreamPlayer> createStreamPlayer() override { return nullptr; }
};

TEST(PerformerPublisher, TakesTheFrontCameraSwitchesToTheOtherPositionAndAppliesEachQuality) {
  using app::performer::CamQuality;
  TwoCameras devices;
  app::performer::PerformerPublisher publisher(&devices);
  // The second argument is the microphone's gain, read back as 100 below.
  publisher.prepare(CamQuality::HIGH, 100);
  ASSERT_EQ(publisher.camera(), &devices.front);
  EXPECT_EQ(devices.front.mode().width, 640);
  EXPECT_EQ(devices.front.mode().fps, 8);
  EXPECT_FALSE(devices.front.mode().favorArea);
  EXPECT_EQ(devices.front.quality().bandwidth, 0);
  EXPECT_EQ(devices.front.quality().quality, 75);
  const auto mic = devices.microphone.settings();
  EXPECT_EQ(mic.silenceLevel, 1);
  EXPECT_TRUE(mic.echoSuppression);
  EXPECT_FALSE(mic.loopBack);
  EXPECT_EQ(mic.gain, 100);
  // The switch also applies the quality it is given to the new camera, which has had none set so
  // far: MID gives the back camera 320 pixels and quality 95.
  ASSERT_TRUE(publisher.changeCamera(CamQuality::MID));
  EXPECT_EQ(publisher.camera(), &devices.back);
  EXPECT_EQ(devices.back.mode().width, 320);
  EXPECT_EQ(devices.back.quality().quality, 95);
  const std::pair<CamQuality, int> levels[] = {{CamQuality::LOW, 75}, {CamQuality::GT, 90}};
  for (const auto& [level, quality] : levels) {
    // Works on the camera in use, which is the back one since the switch.
    publisher.applyQuality(level);
    EXPECT_EQ(devices.back.quality().quality, quality);
  }
}

// Without a camera in another position the switch reports false and the publisher keeps the one it
// has, rather than ending up with none.
TEST(PerformerPublisher, OneCameraCannotSwitch) {
  testing_support::FakeDevices devices;
  app::performer::PerformerPublisher publisher(&devices);
  publisher.prepare(app::performer::CamQuality::HIGH, 100);
  EXPECT_FALSE(publisher.changeCamera(app::performer::CamQuality::HIGH));
  EXPECT_EQ(publisher.camera(), &devices.camera);
}

}  // namespace
