#include "app/view/male/member_chat_screen.h"

#include "app/utils/external_logger.h"
#include "app/view/male/member_back_key.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

constexpr const char* kCommentBox = "fullComment.commentScr_mc";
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
      templateTab_(view_, services_.stores,
                   {.loop = services_.loop,
                    .pictures = services_.stampPictures,
                    .makeCategoryButton = services_.makeCategoryButton,
                    .pictureAddress =
                        [this](std::string_view name) -> std::optional<std::string> {
                          auto* stamps = stampService();
                          if (!stamps) return std::nullopt;
                          return stamps->pictureAddressOf(name, [this] {
                            return std::uniform_real_distribution<double>(0, 1)(random_);
                          });
                        },
                    .send = {}},
                   {.quickSpeak = [this](std::string_view phrase) { intents_.quickSpeak(phrase); },
                    .quickPeepSpeak = [this](std::string_view phrase) { intents_.quickPeepSpeak(phrase); },
                    .catalogue = [this]() -> const StampCatalogue* {
                      auto* stamps = stampService();
                      return stamps && stamps->catalogue() ? &*stamps->catalogue() : nullptr;
                    },
                    .sendStamp =
                        [this](const std::string& name) {
                          if (auto* stamps = stampService()) stamps->sendCallbackFunc(name);
                        }}) {
  view_.find("movie_mc.video_mc")->addChild(video_);
  view_.find(kCommentBox)->addChild(services_.commentList);
  comments_ = std::make_unique<CommentScrollbar>(
      services_.loop, *services_.commentList, services_.richText, services_.stampPictures,
      [this] { return std::uniform_real_distribution<double>(0, 10000)(random_); },
      CLogOutcomes{.openLink = services_.openLink});
}

MemberChatScreen::~MemberChatScreen() {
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

StampService* MemberChatScreen::stampService() const { return services_.stamps ? services_.stamps() : nullptr; }

ChatPanelHooks MemberChatScreen::panelHooks() {
  return {.isView =
              [this](std::string_view panel) {
                return (panel == chat_panel::MENU && menuTab_.isView()) ||
                       (panel == chat_panel::TEMPLATE && templateTab_.isView());
              },
          .close =
              [this](std::string_view panel) {
                if (panel == chat_panel::MENU) return menuTab_.UnInitialize();
                if (panel == chat_panel::TEMPLATE) return templateTab_.UnInitialize();
                ExternalLogger::log("chat panel close: " + std::string(panel));
              },
          .closeDiaWeb = services_.closeDiaWeb,
          .openLogoutConfirmation = [this] { menuTab_.addTab(MenuTabAction::TAB_LOGOUT); }};
}

void MemberChatScreen::openPanel(std::string_view panel) {
  if (panel == chat_panel::MENU) return menuTab_.addTab(MenuTabAction::TAB_MENU);
  if (panel == chat_panel::TEMPLATE) return templateTab_.addTab(TemplateTabAction::TAB_NORMAL);
  if (panel == chat_panel::TEMPLATE_PEEP) return templateTab_.addTab(TemplateTabAction::TAB_PEEP);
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
  if (auto* stamps = stampService()) {
    if (auto domain = stamps->getStampDomain(); !domain.empty()) comments_->setStampDomain(domain);
  }
  auto& layout = services_.layout;
  layout.setWide(info.widePicture);
  zoom_ = std::make_unique<MovieZoom>(services_.loop, services_.root, [this] { return services_.layout.isWide(); });
  zoom_->initialize();
  layout.setChatHooks({.twoShotEstablished = [this] { return twoShot_; },
                       .rotateOwnVideo = {},
                       .resetZoom =
                           [this] {
                             if (zoom_) zoom_->resetZoom();
                           },
                       .initZoomBase =
                           [this](double scaleX, double scaleY, double y) {
                             if (zoom_) zoom_->initScale(scaleX, scaleY, y);
                           },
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

void MemberChatScreen::endStay(const std::string&, int) {
  menuTab_.UnInitialize();
  templateTab_.UnInitialize();
  zoom_.reset();
  services_.layout.followOrientation(false);
  video_->attach(nullptr);
  twoShot_ = false;
}

void MemberChatScreen::backKey() { memberChatBackKey(view_, panelHooks()); }

}  // namespace app
