// The performer's screen drawn from the shipped design in its states (a break, chatting with
// members and a wide comment list, a two-shot with the partner's picture behind each privacy
// filter, the ban question, and her dialogs, profile line editor, stamp card and gift banner
// over it, each whole on the screen), written as pictures into the test's folder (or
// LUMO_SCREENSHOT_DIR when set, to look at them).

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "app/view/female/performer_screen.h"
#include "desktop/render/renderer.h"
#include "runtime/core/virtual_loop.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/design_source.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/fake_photo_media.h"
#include "tests/support/fake_stamp_picture_loader.h"
#include "tests/unit/view/performer_stay_record.h"

namespace {

using app::performer::BroadcastStatus;
using app::performer::MemberFilter;

// A partner's picture: one flat colour.
struct FlatPicture final : rt::display::FrameSource {
  // Built once by a lambda that is called on the spot: 320 x 240 pixels of one opaque colour. The
  // image is never changed afterwards, so currentFrame can hand out the same pointer each time.
  std::shared_ptr<const rt::display::Image> image = [] {
    auto i = std::make_shared<rt::display::Image>();
    i->width = 320;
    i->height = 240;
    i->pixels.assign(320 * 240, 0xff3a7bd5u);
    return i;
  }();
  std::shared_ptr<const rt::display::Image> currentFrame() const override { return image; }
  // The listener is dropped because the picture never changes, so there is no later frame to
  // announce.
  void setFrameListener(std::function<void()>) override {}
};

// Selects the steps the test goes through. Two cases may share a state and differ only in the
// panel they check, as the editor and the stamp card do.
enum class State {
  Break,
  Chatting,
  TwoShotView,
  TwoShotAlpha,
  TwoShotNo,
  BanQuestion,
  EditorAndCard,
  Sound,
  Quality,
  Filter,
  ShotRequest,
  Gift
};
struct ShotCase {
  const char* name;
  State state;
  // Given as a path below pview_mc. Null leaves out the check of the panel's place.
  const char* panel = nullptr;  // the panel of her own file that must show whole
  friend void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }
};

class PerformerScreenShot : public ::testing::TestWithParam<ShotCase> {
 protected:
  static void SetUpTestSuite() {
    // Qt allows one application object per process, and another suite in the same binary may have
    // made it already.
    if (QCoreApplication::instance()) return;
    // Qt picks its platform plugin while the application object is being constructed, so the
    // variable has to be set before that.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static like the application itself. The name is a writable array because argv takes
    // char*.
    static int argc = 1;
    static char name[] = "performer_screen_screenshot_test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
  }
  QTemporaryDir temp;
};

TEST_P(PerformerScreenShot, DrawsTheState) {
  const auto& c = GetParam();
  const char* source = std::getenv("LUMO_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::string design = std::string(source) + "/design";
  rt::VirtualLoop loop;
  rt::display::Stage stage(loop, 1920, 1080);
  desk::Renderer renderer(design);
  stage.setTextHitTester(&renderer);
  rt::display::DesignDirectory folder(design);
  rt::display::DesignLoader loader(folder);
  // The loader is told which elements the buttons need, and a design that can't be loaded ends the
  // test with the loader's own message.
  auto main = loader.load("main.json", app::FemaleButtonControllerAp::needs());
  ASSERT_TRUE(main) << main.error().describe();
  auto list = loader.load("performer_comment_list.json", app::CommentScrollbar::needs());
  ASSERT_TRUE(list) << list.error().describe();
  stage.root().addChild(*main);
  auto& root = **main;
  // The root stands on frame 3 before PerformerScreen is built on it.
  root.gotoAndStop(3);
  testing_support::FakeStampPictureLoader stamps(loop);
  testing_support::FakeHttpClient http(loop);
  testing_support::SizeOnlyImageDecoder decoder;
  performer_screen_test::StayRecord stay;
  app::DeploymentSettings settings;
  app::PerformerScreen screen({.loop = loop,
                               .stage = stage,
                               .root = root,
                               .richText = renderer.richTextLayouter(),
                               .http = http,
                               .settings = settings,
                               .designs = folder,
                               .imageDecoder = decoder,
                               .stampPictures = stamps,
                               .commentList = *list,
                               .openLink = {},
                               .stampDomain = {}},
                              stay);
  // Each case starts from the same point: the performer is known, her status is Rest and the start
  // panel is shown. The states below move on from there.
  screen.showPerformerScreen({.handle = "さくら", .code = 102, .points = 1250, .profilePictureUrl = "https://x/p3-102"});
  screen.statusChanged(BroadcastStatus::Rest);
  screen.startPanelShown(true);
  app::ChatLog log;
  // Only adds to the local log. The screen sees nothing until chatLogChanged passes the whole log
  // on, after the last line has been added.
  auto line = [&](std::string handle, std::string text, std::string colour) {
    log.push_back({std::move(handle), std::move(text), std::move(colour), 0, 0});
  };
  line("", "準備でき次第お仕事開始を押して下さい", "#FFF000");
  const auto partner = std::make_shared<FlatPicture>();
  // Finds the element by its path and taps the centre of its bounds. The loop runs between press
  // and release as well, so work queued by the press is done first. The path must exist, as the
  // result of find is used unchecked.
  auto tapOn = [&](const std::string& path) {
    auto& e = *root.find(path);
    const auto b = e.localBounds();
    const auto p = e.localToGlobal({b.x + b.width / 2, b.y + b.height / 2});
    stage.pointerDown(p);
    loop.runPending();
    stage.pointerUp(p);
    loop.runPending();
  };
  if (c.state == State::EditorAndCard) {
    // Both panels are opened in one go, so the two cases with this state produce the same scene
    // under different names.
    screen.startProfileEditor("sakura", "sakura-pass", "今夜もよろしくね♪");
    screen.startPanelShown(false);
    screen.statusChanged(BroadcastStatus::OnAir);
    screen.showStampCard(true);
    // The answer goes to the newest request, so it has to follow showStampCard directly. The body
    // ends with a newline, which the card has to cope with.
    http.answer(http.sent().back().id, 200, "3,1\n");
    loop.runPending();
  }
  // The states left over are those with members present. Break keeps the start panel, and the
  // editor case has already set its own status above.
  if (c.state != State::Break && c.state != State::EditorAndCard) {
    screen.startPanelShown(false);
    // Chatting and BanQuestion show the open chat. The rest, including the sound, quality and
    // filter dialogs, the request and the gift, are drawn over a two-shot.
    screen.statusChanged(c.state == State::Chatting || c.state == State::BanQuestion ? BroadcastStatus::Chatting
                                                                                     : BroadcastStatus::TwoShot);
    screen.firstMembers();
    // Two members, so the list has a first row for the ban question to tap. The first has the id
    // 2001, the same number that askTwoShot is given later.
    screen.membersChanged({{"2001", "たろう", false}, {"2002", "【の】じろう", true}}, 1, 1);
    line("たろう", "こんばんは！", "#009F9F");
    line("さくら", "いらっしゃい♪", "#FF4880");
    screen.typingChanged("たろうさんが入力中");
  }
  if (c.state == State::TwoShotView || c.state == State::TwoShotAlpha || c.state == State::TwoShotNo) {
    // Maps the three two-shot states to their privacy filters. The final branch is NO, which is
    // right only because the surrounding condition lets no other state in.
    screen.filterChanged(c.state == State::TwoShotView ? MemberFilter::VIEW
                         : c.state == State::TwoShotAlpha ? MemberFilter::ALPHA
                                                          : MemberFilter::NO);
    screen.partnerVideo(partner);
    screen.partnerTouch(true);
  }
  // Comes after the branches above, so the log handed over has one line in a break and three once
  // members are there.
  screen.chatLogChanged(log);
  // The dialogs are opened by tapping the real buttons, so these cases also cover the way from a
  // button to its dialog. The request and the gift start from calls on the screen instead.
  if (c.state == State::BanQuestion) tapOn("pview_mc.memberList.row1_mc.ban_bt");
  if (c.state == State::Sound) tapOn("pview_mc.mic_bt");
  if (c.state == State::Quality) tapOn("pview_mc.config_bt");
  if (c.state == State::Filter) tapOn("pview_mc.filter_bt");
  if (c.state == State::ShotRequest) screen.askTwoShot(2001, "たろう");
  if (c.state == State::Gift) {
    screen.startGiri("たろうさんからお花が届きました", "1");
    // Half a second of virtual time, so the banner has moved on from its start when its place is
    // measured.
    loop.advance(500);
  }
  loop.runPending();
  if (c.panel) {
    // Whole on her screen.
    auto* panel = root.find(std::string("pview_mc.") + c.panel);
    // A missing panel ends the test here, because the lines below use the pointer.
    ASSERT_NE(panel, nullptr) << c.panel;
    EXPECT_TRUE(panel->visible());
    // Two opposite corners are converted to stage coordinates, so the position and scale of all
    // the parents count. Corners touching the edge, such as a right side at exactly 1920, still
    // pass.
    const auto b = panel->localBounds();
    const auto topLeft = panel->localToGlobal({b.x, b.y});
    const auto bottomRight = panel->localToGlobal({b.x + b.width, b.y + b.height});
    EXPECT_GE(topLeft.x, 0);
    EXPECT_GE(topLeft.y, 0);
    EXPECT_LE(bottomRight.x, 1920);
    EXPECT_LE(bottomRight.y, 1080);
  }
  renderer.render(stage);
  const QImage& frame = renderer.frame();
  // Stops the test on a wrong size, since colourAt uses stage coordinates as pixel coordinates.
  ASSERT_EQ(frame.size(), QSize(1920, 1080));
  const char* out = std::getenv("LUMO_SCREENSHOT_DIR");
  const QString file = QDir(out ? QString(out) : temp.path()).filePath(QString("performer_%1.png").arg(c.name));
  EXPECT_TRUE(frame.save(file)) << file.toStdString();

  // Takes a point inside the named element and reads the drawn colour there without its alpha
  // byte. Whatever lies on top at that point is what gets read, which is how the overlay is seen
  // below.
  auto colourAt = [&](const char* path, rt::display::Point local) {
    const auto p = root.find(path)->localToGlobal(local);
    return frame.pixel(static_cast<int>(p.x), static_cast<int>(p.y)) & 0xFFFFFF;
  };
  // The partner's picture shows through the overlay (#241F3D) only as the filter lets it.
  constexpr QRgb kPartner = 0x3a7bd5, kOverlay = 0x241F3D;
  // Read in every state, so the element must exist in each, though only the two-shot states
  // compare the value.
  const QRgb partnerPixel = colourAt("pview_mc.maleVideo_mc", {10, 10});
  switch (c.state) {
    // NO shows the partner's colour unchanged and VIEW shows only the overlay's.
    case State::TwoShotNo: EXPECT_EQ(partnerPixel, kPartner); break;
    case State::TwoShotView: EXPECT_EQ(partnerPixel, kOverlay); break;
    case State::TwoShotAlpha:
      // A see-through overlay gives a mixture, so the pixel must equal neither colour. The exact
      // mixture is left open, and the opacity in the design may change without breaking this.
      EXPECT_NE(partnerPixel, kPartner);
      EXPECT_NE(partnerPixel, kOverlay);
      break;
    // The button's colour at this point shows that the tap on the member's row really brought up
    // the question.
    case State::BanQuestion: EXPECT_EQ(colourAt("pview_mc.confirm_mc.ok_bt", {20, 52}), 0xE8507Au); break;
    // The remaining states have no colour to compare; they rest on the saved picture and, where a
    // panel is named, on its place.
    default: break;
  }
}

// Names must differ even where the state is the same, since they name both the test and the
// picture: "stamp_card" is written as performer_stamp_card.png.
INSTANTIATE_TEST_SUITE_P(States, PerformerScreenShot,
                         ::testing::Values(ShotCase{"break", State::Break}, ShotCase{"chatting", State::Chatting},
                                           ShotCase{"two_shot_filter_view", State::TwoShotView},
                                           ShotCase{"two_shot_filter_alpha", State::TwoShotAlpha},
                                           ShotCase{"two_shot_no_filter", State::TwoShotNo},
                                           ShotCase{"ban_question", State::BanQuestion},
                                           ShotCase{"editor_and_stamp_card", State::EditorAndCard, "profileLine_mc"},
                                           ShotCase{"stamp_card", State::EditorAndCard, "EventStamp"},
                                           ShotCase{"sound_dialog", State::Sound, "sound_mc"},
                                           ShotCase{"quality_dialog", State::Quality, "config_mc"},
                                           ShotCase{"filter_dialog", State::Filter, "filter_mc"},
                                           ShotCase{"two_shot_request", State::ShotRequest, "message_mc"},
                                           ShotCase{"gift_banner", State::Gift, "giri_mc"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
