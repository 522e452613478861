/*
 * Presents the performer's stay: it turns status, members, points, chat and video changes into
 * frames, texts and positions on pview_mc, and passes ban and font size choices back to the stay.
 * Dialog requests go on to the hooks of its dialogs object. The last chat log, text size and
 * comment width are kept, so a change to any of them can lay the list out again.
 * showPerformerScreen begins a stay and endStay closes it, while the destructor also detaches the
 * video sources and the comment list.
 */
#include "app/view/female/performer_screen.h"

#include <algorithm>

#include "app/chat/string_util.h"
#include "app/movie_controller.h"
#include "app/utils/external_logger.h"
#include "runtime/display/text_field.h"
#include "runtime/display/video_surface.h"

namespace app {
namespace {

using performer::BroadcastStatus;
using performer::MemberFilter;

// Adding and removing the resize handler must use this same name, or the handler stays on the
// stage.
constexpr const char* kResizeListener = "PerformerScreen.fit";
constexpr const char* kCommentBox = "fullComment.commentScr_mc";
// The comment area: 480 units less the room of its header on the 1080 canvas.
constexpr double kCommentHeight = 480 - 66;

rt::display::Element& performerView(rt::display::Element& root) { return *root.find("pview_mc"); }

std::string digits(long long v) { return std::to_string(v); }

}  // namespace

// The initializers build on each other: view_ needs services_, panels_ needs view_, dialogs_ needs
// panels_, and buttons_ needs dialogs_. C++ initializes members in declaration order, so the class
// must declare them in that order. The services argument is moved from at once, so the later ones
// read services_.
PerformerScreen::PerformerScreen(PerformerScreenServices services, performer::PerformerIntents& stay)
    : services_(std::move(services)),
      stay_(stay),
      view_(performerView(services_.root)),
      panels_({.view = view_, .designs = services_.designs, .loop = services_.loop}, stay_, services_.http,
              services_.settings),
      dialogs_(panels_.hooks()),
      confirm_(view_),
      buttons_(view_, stay_, dialogs_,
               {.nextFontSize = [this] { resizeFont(); }, .toggleWidth = [this] { resizeComment(); }}),
      random_(std::random_device{}()),
      pictures_(services_.http, services_.imageDecoder) {
  // The window's design position is noted before it can be dragged, for partnerVideo to return to.
  const auto& partner = *view_.find("maleVideo_mc");
  partnerHome_ = {partner.x(), partner.y()};
  view_.find(kCommentBox)->addChild(services_.commentList);
  comments_ = std::make_unique<CommentScrollbar>(
      services_.loop, *services_.commentList, services_.richText, services_.stampPictures,
      [this] { return std::uniform_real_distribution<double>(0, 10000)(random_); },
      CLogOutcomes{.openLink = services_.openLink}, CLog::CHAT_KIND_FEMALE);
}

PerformerScreen::~PerformerScreen() {
  pictures_.cancel();
  services_.stage.root().unlisten(rt::display::EventType::Resize, kResizeListener);
  showPreview(nullptr);
  partnerVideo(nullptr);
  // The scrollbar works on the comment list, so it goes before the list is taken out of the view.
  comments_.reset();
  if (auto* box = view_.find(kCommentBox)) box->removeChild(*services_.commentList);
}

void PerformerScreen::setText(std::string_view path, const std::string& text) {
  if (auto* field = view_.find<rt::display::TextField>(path)) field->setText(text);
}

void PerformerScreen::fitScreen() {
  const double ws = services_.stage.width(), hs = services_.stage.height();
  // Only frame 3 of the root holds this screen. An empty stage is skipped too, since a width of 0
  // would give scale 0, which is divided by below.
  if (ws < 1 || hs < 1 || services_.root.currentFrame() != 3) return;
  // The full width is tried first, then the height limits it. For a 16:9 canvas on a 2000x1000
  // stage, h starts at 1125, is cut to 1000, and w becomes 1777, leaving 111.5 free on each side.
  double h = std::floor(CANVAS_HEIGHT * ws / CANVAS_WIDTH);
  double w = std::floor(16 * h / 9);
  if (h > hs) {
    h = hs;
    w = std::floor(16 * h / 9);
  }
  const double scale = w / CANVAS_WIDTH;
  services_.root.setScaleX(scale);
  services_.root.setScaleY(scale);
  services_.root.setPosition((ws - w) / 2, 0);
  // The background covers the whole window whatever its shape.
  if (auto* back = view_.find("back_mc")) {
    // The background sits inside the scaled root, so dividing by scale cancels that scaling. On a
    // 1600x1200 stage with a 16:9 canvas, w is 1600 and the vertical factor is about 1.33, which
    // fills the 300 left under the picture.
    back->setPosition(-(ws - w) / 2 / scale, 0);
    back->setScaleX(ws / scale / CANVAS_WIDTH);
    back->setScaleY(std::max(1.0, hs / scale / CANVAS_HEIGHT));
  }
}

void PerformerScreen::showPerformerScreen(const performer::PerformerScreenInfo& info) {
  buttons_.addFrame2();
  setText("performerName_txt", info.handle);
  view_.find("info_mc")->gotoAndStop(1);
  peeperCounter(0);
  pointsChanged(info.points);
  buttons_.setGuideShown(true);
  view_.find("maleVideo_mc")->setVisible(false);
  view_.find("rot_bt")->setVisible(false);
  resizeCommentInner(false);
  resizeFontInner(nowTextSize_);
  if (services_.stampDomain) {
    if (auto domain = services_.stampDomain(); !domain.empty()) comments_->setStampDomain(domain);
  }
  pictures_.loadMC(info.profilePictureUrl, *view_.find("info_mc.pImage_mc"), 160, 120);
  services_.stage.setAutoOrients(false);
  services_.stage.setAspectRatio(rt::display::AspectRatio::Landscape);
  services_.stage.root().listen(rt::display::EventType::Resize, kResizeListener, [this](auto&) { fitScreen(); });
  // Called directly as well, since the stage may already have its final size and send no resize
  // event.
  fitScreen();
}

void PerformerScreen::statusChanged(BroadcastStatus status) {
  // The status number is used directly as the frame number, so the enum's values and the clip's
  // frames have to stay in step.
  view_.find("status_mc")->gotoAndStop(static_cast<int>(status));
  ExternalLogger::log("performer status " + std::to_string(static_cast<int>(status)));
}

void PerformerScreen::startPanelShown(bool shown) { view_.find("start_mc")->setVisible(shown); }

void PerformerScreen::chatLogChanged(const ChatLog& log) {
  // The log is kept because font and width changes reload the list from it.
  shown_ = log;
  comments_->log().setFontSize(nowTextSize_);
  comments_->reLoad(log);
}

void PerformerScreen::typingChanged(const std::string& line) { setText("inputStatus_tx", line); }

void PerformerScreen::firstMembers() {
  resizeCommentInner(true);
  resizeFontInner(72);
  buttons_.setGuideShown(false);
}

void PerformerScreen::membersChanged(const std::vector<performer::MemberRow>& rows, int chatting, int peepers) {
  for (int i = 0; i < MEMBER_ROWS; ++i) {
    auto& row = *view_.find("memberList.row" + std::to_string(i + 1) + "_mc");
    const bool shown = i < static_cast<int>(rows.size());
    row.setVisible(shown);
    // A row without a member is hidden and left as it was; its texts and ban action are not
    // touched.
    if (!shown) continue;
    const auto& member = rows[static_cast<std::size_t>(i)];
    if (auto* name = row.find<rt::display::TextField>("name_txt")) name->setText(member.label);
    auto& ban = *row.find("ban_bt");
    MovieController::addPressLook(ban);
    // atoll gives 0 when the text does not start with a number.
    const std::int64_t code = std::atoll(member.data.c_str());
    const std::string handle = StringUtil::pickName(member.label);
    // Code and handle are captured by copy, because the rows belong to the caller and the press
    // comes later. The ban itself is sent only after OK in the confirmation.
    MovieController::onRelease(ban, [this, code, handle] {
      confirm_.ask(handle + "さんをバンしますか？\nこのルームに戻れなくなります。", [this, code] { stay_.banMember(code); });
    });
  }
  // With two members more than there are rows, this is 2 and the line names them; zero or a
  // negative number clears the line.
  const int more = static_cast<int>(rows.size()) - MEMBER_ROWS;
  setText("memberList.more_txt", more > 0 ? "ほか " + std::to_string(more) + "人" : "");
  auto& info = *view_.find("info_mc");
  // Until somebody has come, the panel stays in its first look. Once it is on frame 2, an empty
  // list still updates the counts there.
  if (rows.empty() && info.currentFrame() == 1) return;
  info.gotoAndStop(2);
  setText("info_mc.chatCount_txt", digits(chatting) + "人");
  setText("info_mc.peepChat_txt", digits(peepers) + "人");
}

void PerformerScreen::peeperCounter(long long count) { setText("info_mc.peepCount_txt", digits(count) + "人"); }

void PerformerScreen::pointsChanged(long long points) {
  // Both looks of the panel have a points field, and setText passes over a name it does not find.
  setText("info_mc.point_txt", digits(points) + "pt");
  setText("info_mc.pointWait_txt", digits(points) + "pt");
}

void PerformerScreen::showPreview(std::shared_ptr<rt::display::FrameSource> source) {
  if (auto* video = view_.find<rt::display::VideoSurface>("myVideo_mc.myVideo")) video->attach(std::move(source));
}

void PerformerScreen::partnerVideo(std::shared_ptr<rt::display::FrameSource> source) {
  // This has to be read before the source is moved from, as a moved shared_ptr is empty.
  const bool shown = source != nullptr;
  if (auto* video = view_.find<rt::display::VideoSurface>("maleVideo_mc.maleVideo")) video->attach(std::move(source));
  auto& window = *view_.find("maleVideo_mc");
  // A new picture starts at the window's home place, however it was dragged before.
  if (shown && !window.visible()) window.setPosition(partnerHome_.x, partnerHome_.y);
  window.setVisible(shown);
  view_.find("rot_bt")->setVisible(shown);
  if (!shown) view_.find("maleVideo_mc.memberFilter")->setAlpha(0);
}

void PerformerScreen::partnerTouch(bool on) {
  if (on)
    buttons_.setMemberFrame();
  else
    buttons_.removeMemberFrame();
  view_.find("maleVideo_mc.info_tx")->setVisible(on);
}

void PerformerScreen::filterChanged(MemberFilter state) {
  // The cover's opacity follows the state: 0 shows the picture, 0.75 dims it, and any other state
  // hides it fully. The text below tells what the next tap will do.
  const double alpha = state == MemberFilter::NO ? 0 : state == MemberFilter::ALPHA ? 0.75 : 1;
  view_.find("maleVideo_mc.memberFilter")->setAlpha(alpha);
  setText("maleVideo_mc.info_tx", state == MemberFilter::NO      ? ""
                                  : state == MemberFilter::ALPHA ? "タップして\nフィルタをOFFに"
                                                                 : "タップして\n映像を取得");
}

void PerformerScreen::askTwoShot(std::int64_t memberCode, const std::string& name) {
  dialogs_.viewShot(memberCode, name);
}

void PerformerScreen::askTwoShotEnd() { dialogs_.viewShotDestory(); }

// The hook closes just a two-shot request, while the ban question is closed in any case, without
// running its handlers.
void PerformerScreen::closeConfirmations() {
  dialogs_.closeShotRequest();
  confirm_.close();
}

void PerformerScreen::startProfileEditor(const std::string& id, const std::string& pass, const std::string& character) {
  dialogs_.startProfileEditor(id, pass, character);
}

void PerformerScreen::hideProfileEditor() { dialogs_.hideProfileEditor(); }

void PerformerScreen::showStampCard(bool first) { dialogs_.showStampCard(first); }

void PerformerScreen::hideStampCard() { dialogs_.hideStampCard(); }

void PerformerScreen::startGiri(const std::string& message, const std::string& kind) {
  dialogs_.startGiri(message, kind);
}

void PerformerScreen::endStay() {
  dialogs_.closeAll();
  confirm_.close();
  buttons_.hideInputBox();
  buttons_.removeMemberFrame();
  // The destructor removes this handler again, which covers a screen destroyed without endStay.
  services_.stage.root().unlisten(rt::display::EventType::Resize, kResizeListener);
  services_.stage.setAspectRatio(rt::display::AspectRatio::Any);
}

// Sizes go round 48, 72, 96 and back to 48; any other size also leads to 48.
void PerformerScreen::resizeFont() { resizeFontInner(nowTextSize_ == 48 ? 72 : nowTextSize_ == 72 ? 96 : 48); }

void PerformerScreen::resizeFontInner(int size) {
  nowTextSize_ = size;
  // Odd frames are the idle looks, one for each size: 1 for 48, 3 for 72 and 5 for 96. The button
  // is wired to keep its frame, so this also ends its pressed look.
  view_.find("fontSize_bt")->gotoAndStop(size == 72 ? 3 : size == 96 ? 5 : 1);
  stay_.setChatFontSize(size);
  comments_->log().setFontSize(size);
  comments_->reLoad(shown_);
}

void PerformerScreen::resizeComment() {
  const bool wide = !wide_;
  resizeCommentInner(wide);
  // Changing the width also sets the size that belongs to it, so a chosen 96 is lost.
  resizeFontInner(wide ? 72 : 48);
}

void PerformerScreen::resizeCommentInner(bool wide) {
  wide_ = wide;
  view_.find("resize_bt")->gotoAndStop(wide ? 3 : 1);
  const double width = wide ? WIDE : NARROW;
  auto& list = *services_.commentList;
  // The mask and background are drawn for the narrow width, where the factor is 1. The scroll
  // parts are moved instead of stretched, 22 units in from the right edge, and the text gets 30
  // units less than the full width so that it ends before them.
  const double factor = width / NARROW;
  for (const char* part : {"content.contentMask"}) list.find(part)->setScaleX(factor);
  for (const char* part : {"scrollBox", "arrowUp", "arrowDown"}) list.find(part)->setX(width - 22);
  view_.find("fullComment.commentBack_mc")->setScaleX(factor);
  comments_->log().setWidth(width - 30, false);
  comments_->reLoad(shown_);
}

}  // namespace app
