#include "app/view/male/member_chat_screen.h"

#include "app/utils/external_logger.h"
#include "app/view/male/member_back_key.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

constexpr const char* kCommentBox = "fullComment.commentScr_mc";
constexpr const char* kPanelsListener = "MemberChatScreen.panels";
// video_mc's own box, design units; the layout scales it for the screen.
constexpr double kVideoW = 1080, kVideoH = 810;

rt::display::Element& chatView(rt::display::Element& root) { return *root.find("view_mc"); }

}  // namespace

MemberChatScreen::MemberChatScreen(MemberChatScreenServices services, MemberRoomIntents& intents)
    : services_(std::move(services)),
      intents_(intents),
      view_(chatView(services_.root)),
      video_(rt::display::VideoSurface::create(VIDEO_NAME, kVideoW, kVideoH)),
      random_(std::random_device{}()),
      menuTab_(view_, {.stopView = [this] { intents_.stopView(); }, .viewDiaWeb = services_.viewDiaWeb}),
      pointTab_(view_, {.pointManage = [this] { return intents_.pointManage(); },
                        .storeItems = services_.storeItems,
                        .purchase = services_.purchase,
                        .writeSystem = [this](std::string_view text) { intents_.writeSystem(text); },
                        .reloadPoint = [this] { intents_.reloadPoint(); },
                        .closeOtherPanels = [this] { closePanels({chat_panel::MENU, chat_panel::PRESENT, chat_panel::SHOT}); }}),
      presentTab_(view_, {.chipInfo = [this] { return intents_.chipInfo(); },
                          .transChipPoint = [this](int present) { intents_.transChipPoint(present); },
                          .closeOtherPanels = [this] { closePanels({chat_panel::MENU, chat_panel::POINT, chat_panel::SHOT}); }}),
      reportDialog_(services_.root, {.createReportTargetList = [this] { return intents_.createReportTargetList(); },
                                     .doReport = [this] { intents_.doReport(); },
                                     .doReportMember = [this](std::string_view handle) { intents_.doReportMember(handle); }}),
      recordWarn_(view_) {
  view_.find("movie_mc.video_mc")->addChild(video_);
  view_.find(kCommentBox)->addChild(services_.commentList);
  comments_ = std::make_unique<CommentScrollbar>(
      services_.loop, *services_.commentList, services_.richText, services_.stampPictures,
      [this] { return std::uniform_real_distribution<double>(0, 10000)(random_); },
      CLogOutcomes{.openLink = services_.openLink});
  services_.stage.root().listen(rt::display::EventType::Resize, kPanelsListener, [this](auto&) { fitPanelsToStage(); });
}

MemberChatScreen::~MemberChatScreen() {
  services_.stage.root().unlisten(rt::display::EventType::Resize, kPanelsListener);
  video_->attach(nullptr);
  comments_.reset();
  if (auto* video = view_.find("movie_mc.video_mc")) video->removeChild(*video_);
  if (auto* box = view_.find(kCommentBox)) box->removeChild(*services_.commentList);
}

void MemberChatScreen::setText(std::string_view path, const std::string& text) {
  if (auto* field = view_.find<rt::display::TextField>(path)) field->setText(text);
}

std::string MemberChatScreen::groupedDigits(long long value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return value < 0 ? "-" + digits : digits;
}

ChatPanelHooks MemberChatScreen::panelHooks() {
  return {.isView =
              [this](std::string_view panel) {
                if (panel == chat_panel::POINT) return pointTab_.isView();
                if (panel == chat_panel::PRESENT) return presentTab_.isView();
                if (panel == chat_panel::REPORT) return reportDialog_.isView();
                return panel == chat_panel::MENU && menuTab_.isView();
              },
          .close =
              [this](std::string_view panel) {
                if (panel == chat_panel::MENU) return menuTab_.UnInitialize();
                if (panel == chat_panel::POINT) return pointTab_.UnInitialize();
                if (panel == chat_panel::PRESENT) return presentTab_.UnInitialize();
                if (panel == chat_panel::REPORT) return reportDialog_.UnInitialize();
                ExternalLogger::log("chat panel close: " + std::string(panel));
              },
          .closeDiaWeb = services_.closeDiaWeb,
          .openLogoutConfirmation = [this] { menuTab_.addTab(MenuTabAction::TAB_LOGOUT); }};
}

void MemberChatScreen::closePanels(std::initializer_list<std::string_view> panels) {
  const ChatPanelHooks hooks = panelHooks();
  for (std::string_view panel : panels)
    if (hooks.isView(panel)) hooks.close(panel);
}

void MemberChatScreen::openPanel(std::string_view panel) {
  if (panel == chat_panel::MENU) return menuTab_.addTab(MenuTabAction::TAB_MENU);
  if (panel == chat_panel::POINT) return pointTab_.getInstance();
  if (panel == chat_panel::PRESENT) return presentTab_.getInstance();
  if (panel == chat_panel::REPORT) return reportDialog_.showDialog();
  ExternalLogger::log("chat panel open: " + std::string(panel));
}

void MemberChatScreen::showChatScreen(const RoomEntryInfo& info) {
  peeping_ = info.peeping;
  twoShot_ = false;
  services_.buttons.addFrame2(
      {.peeping = [this] { return peeping_; },
       .twoShotEstablished = [this] { return twoShot_; },
       .speak = [this](const std::string& text) { return intents_.speak(text); },
       .whisperSpeak = [this](const std::string& text) { return intents_.whisperSpeak(text); },
       .quickPeepSpeak = [this](const std::string& text) { return intents_.quickPeepSpeak(text); },
       .sendInputStatus = [this](bool typing) { intents_.sendInputStatus(typing); },
       .openPanel = [this](std::string_view panel) { openPanel(panel); }});
  setText("performerName_txt", info.performerName);
  setText("movie_mc.logo_mc.code_txt", info.loginCode);
  pointsChanged(info.points, info.freeMinutes);
  if (services_.stampDomain) {
    if (auto domain = services_.stampDomain(); !domain.empty()) comments_->setStampDomain(domain);
  }
  auto& layout = services_.layout;
  layout.setWide(info.widePicture);
  layout.setChatHooks({.twoShotEstablished = [this] { return twoShot_; },
                       .rotateOwnVideo = {},
                       .resetZoom = {},
                       .initZoomBase = {},
                       .scrollCommentsToEnd = [this] { comments_->resizeSlider(); },
                       .panels = panelHooks()});
  services_.stage.setAspectRatio(rt::display::AspectRatio::Any);
  services_.stage.setAutoOrients(true);
  layout.followOrientation(true);
  layout.onOrientationChange();
}

void MemberChatScreen::showVideo(std::shared_ptr<rt::display::FrameSource> source) { video_->attach(std::move(source)); }

// The box follows the room's picture shape (setWide); the surface scales the picture into it.
void MemberChatScreen::videoSizeChanged(double width, double height) {
  ExternalLogger::log("performer picture " + std::to_string(static_cast<int>(width)) + " x " +
                      std::to_string(static_cast<int>(height)));
}

void MemberChatScreen::chatLogChanged(const ChatLog& log) { comments_->reLoad(log); }

void MemberChatScreen::pointsChanged(long long points, long long) { setText("point_mc.pointLabel", groupedDigits(points)); }

void MemberChatScreen::peepingChanged(bool peeping) {
  peeping_ = peeping;
  if (!peeping) services_.buttons.initChatPartsFrame();
}

void MemberChatScreen::twoShotChanged(TwoShotState state) {
  const bool established = state == TwoShotState::Established || state == TwoShotState::EstablishedFromGuide;
  if (established == twoShot_) return;
  twoShot_ = established;
  services_.buttons.setTwoShotLook(established);
}

void MemberChatScreen::showPhoneMark() { ExternalLogger::log("performer marked the member as a phone user"); }

void MemberChatScreen::fitPanelsToStage() {
  const double scaleX = services_.root.scaleX(), scaleY = services_.root.scaleY();
  if (scaleX <= 0 || scaleY <= 0) return;
  pointTab_.fitStage(services_.stage.width() / scaleX, services_.stage.height() / scaleY);
}

void MemberChatScreen::showLimitPoint(long long) {
  // An open point panel stays as it is.
  if (pointTab_.isView()) return;
  fitPanelsToStage();
  pointTab_.getInstance();
  pointTab_.initSuggestion();
}

void MemberChatScreen::endStay(const std::string&, int) {
  menuTab_.UnInitialize();
  pointTab_.stayEnded();
  presentTab_.UnInitialize();
  reportDialog_.UnInitialize();
  recordWarn_.UnInitialize();
  services_.layout.followOrientation(false);
  video_->attach(nullptr);
  twoShot_ = false;
}

void MemberChatScreen::backKey() { memberChatBackKey(view_, panelHooks()); }

}  // namespace app
