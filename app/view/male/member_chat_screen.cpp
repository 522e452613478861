/*
 * Connects the member's stay to the widgets of view_mc: calls from the stay change panels, labels,
 * picture and comment list, and what the member does goes back through intents_. The constructor
 * gives the panels their callbacks; showChatScreen then starts a stay by resetting the flags and
 * wiring buttons and layout, and endStay closes the panels and drops the zoom. The shot panel, the
 * buttons and the layout read twoShot_ through callbacks, so it is set before calls that may ask
 * for it. Panels go by name, which panelHooks and openPanel map to objects.
 */
#include "app/view/male/member_chat_screen.h"

#include "app/utils/external_logger.h"
#include "app/utils/media/microphone_service.h"
#include "app/view/male/member_back_key.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

constexpr const char* kCommentBox = "fullComment.commentScr_mc";
// The destructor removes the resize listener by this same name; left behind, it would call into a
// destroyed screen.
constexpr const char* kPanelsListener = "MemberChatScreen.panels";
// video_mc's own box, design units; the layout scales it for the screen.
constexpr double kVideoW = 1080, kVideoH = 810;

rt::display::Element& chatView(rt::display::Element& root) { return *root.find("view_mc"); }

// The input meter reads a microphone that is at hand already; it never asks for one.
double microphoneActivity() {
  // -1 means no reading, as when no microphone is available; the menu panel's meterTick skips
  // negative values and leaves its level as it was.
  double level = -1;
  if (MicrophoneService::isAvailable()) MicrophoneService::setup([&level](rt::media::Microphone& m) { level = m.activityLevel(); });
  return level;
}

}  // namespace

// Members are built in the header's order, services_ first, so the later initialisers read
// services_ and not the moved-from parameter. Each closeOtherPanels list holds the other three of
// menu, point, present and shot and leaves out its own panel. Template and report are in none of
// these lists.
MemberChatScreen::MemberChatScreen(MemberChatScreenServices services, MemberRoomIntents& intents)
    : services_(std::move(services)),
      intents_(intents),
      view_(chatView(services_.root)),
      video_(rt::display::VideoSurface::create(VIDEO_NAME, kVideoW, kVideoH)),
      random_(std::random_device{}()),
      menuTab_(services_.loop, view_,
               {.stopView = [this] { intents_.stopView(); },
                .viewDiaWeb = services_.viewDiaWeb,
                .closeOtherPanels = [this] { closePanels({chat_panel::POINT, chat_panel::PRESENT, chat_panel::SHOT}); },
                .devices = [this] { return intents_.ownDevices(); },
                .setMicOn = [this](bool on) { intents_.setMicOn(on); },
                .setMicVolume = [this](int level) { intents_.setMicVolume(level); },
                .setVolume = [this](int level) { intents_.setVolume(level); },
                .setCameraOn = [this](bool on) { intents_.setCameraOn(on); },
                .micActivity = microphoneActivity}),
      shotTab_(view_, {.peeping = [this] { return peeping_; },
                       .established = [this] { return twoShot_; },
                       .ask2shot = [this](bool fromGuide) { intents_.askTwoShot(fromGuide); },
                       .changeChatStatus = [this] { intents_.changeChatStatus(); },
                       .endTwoShot = [this] { intents_.endTwoShot(); },
                       .closeOtherPanels = [this] { closePanels({chat_panel::MENU, chat_panel::POINT, chat_panel::PRESENT}); },
                       .turnCamera = [this](bool portrait) { intents_.turnOwnCamera(portrait); }}),
      templateTab_(view_, services_.stores,
                   {.loop = services_.loop,
                    .pictures = services_.stampPictures,
                    .makeCategoryButton = services_.makeCategoryButton,
                    .pictureAddress =
                        [this](std::string_view name) -> std::optional<std::string> {
                          // Fetched at each call, since the service may start after this screen is
                          // built; until then a stamp has no address.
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
                        }}),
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
  // The surface and the list hang in boxes that belong to the design and can outlive this object,
  // so the destructor takes them out again.
  view_.find("movie_mc.video_mc")->addChild(video_);
  view_.find(kCommentBox)->addChild(services_.commentList);
  comments_ = std::make_unique<CommentScrollbar>(
      services_.loop, *services_.commentList, services_.richText, services_.stampPictures,
      [this] { return std::uniform_real_distribution<double>(0, 10000)(random_); },
      CLogOutcomes{.openLink = services_.openLink});
  services_.stage.root().listen(rt::display::EventType::Resize, kPanelsListener, [this](auto&) { fitPanelsToStage(); });
}

// The resize callback goes first, as it uses pointTab_. The scrollbar works on the comment list,
// so it is dropped before the list leaves its box.
MemberChatScreen::~MemberChatScreen() {
  services_.stage.root().unlisten(rt::display::EventType::Resize, kPanelsListener);
  video_->attach(nullptr);
  comments_.reset();
  if (auto* video = view_.find("movie_mc.video_mc")) video->removeChild(*video_);
  if (auto* box = view_.find(kCommentBox)) box->removeChild(*services_.commentList);
}

void MemberChatScreen::setText(std::string_view path, const std::string& text) {
  // A path that leads to no text field is skipped silently, so a misspelt one shows only as a
  // label that does not change.
  if (auto* field = view_.find<rt::display::TextField>(path)) field->setText(text);
}

std::string MemberChatScreen::groupedDigits(long long value) {
  // Commas go in from the right, so the positions still to come are not shifted: 1234567 has 7
  // digits, gets one at 4 and one at 1, and the loop ends at -2, which is why the index is signed.
  // 123 starts at 0 and gets none. The sign is kept apart, or -123456 would come out as -,123,456.
  std::string digits = std::to_string(value < 0 ? -value : value);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3) digits.insert(static_cast<std::size_t>(at), ",");
  return value < 0 ? "-" + digits : digits;
}

StampService* MemberChatScreen::stampService() const { return services_.stamps ? services_.stamps() : nullptr; }

ChatPanelHooks MemberChatScreen::panelHooks() {
  // Shared by closePanels, the layout and the back key. SHOT answers for the party page as well,
  // and TEMPLATE for the peep page, since each pair is one panel object; the names PARTY and
  // TEMPLATE_PEEP themselves count as not open.
  return {.isView =
              [this](std::string_view panel) {
                if (panel == chat_panel::MENU) return menuTab_.isView();
                if (panel == chat_panel::POINT) return pointTab_.isView();
                if (panel == chat_panel::PRESENT) return presentTab_.isView();
                if (panel == chat_panel::TEMPLATE) return templateTab_.isView();
                if (panel == chat_panel::REPORT) return reportDialog_.isView();
                return panel == chat_panel::SHOT && shotTab_.isView();
              },
          .close =
              [this](std::string_view panel) {
                if (panel == chat_panel::MENU) return menuTab_.UnInitialize();
                if (panel == chat_panel::SHOT) return shotTab_.UnInitialize();
                if (panel == chat_panel::TEMPLATE) return templateTab_.UnInitialize();
                if (panel == chat_panel::POINT) return pointTab_.UnInitialize();
                if (panel == chat_panel::PRESENT) return presentTab_.UnInitialize();
                if (panel == chat_panel::REPORT) return reportDialog_.UnInitialize();
                ExternalLogger::log("chat panel close: " + std::string(panel));
              },
          .closeDiaWeb = services_.closeDiaWeb,
          .openLogoutConfirmation = [this] { menuTab_.addTab(MenuTabAction::TAB_LOGOUT); }};
}

void MemberChatScreen::closePanels(std::initializer_list<std::string_view> panels) {
  // isView is asked first, so a closed panel is not closed again and an unknown name does not
  // reach the log.
  const ChatPanelHooks hooks = panelHooks();
  for (std::string_view panel : panels)
    if (hooks.isView(panel)) hooks.close(panel);
}

void MemberChatScreen::openPanel(std::string_view panel) {
  if (panel == chat_panel::MENU) return menuTab_.addTab(MenuTabAction::TAB_MENU);
  // invited_ holds from the Guide state until a two-shot is established or a new stay begins, so
  // the guide page can be opened again in between.
  if (panel == chat_panel::SHOT) return shotTab_.addTab(invited_ ? ShotTabAction::TAB_SHOT_GUIDE : ShotTabAction::TAB_SHOT);
  if (panel == chat_panel::PARTY) return shotTab_.addTab(ShotTabAction::TAB_PARTY);
  if (panel == chat_panel::TEMPLATE) return templateTab_.addTab(TemplateTabAction::TAB_NORMAL);
  if (panel == chat_panel::TEMPLATE_PEEP) return templateTab_.addTab(TemplateTabAction::TAB_PEEP);
  if (panel == chat_panel::POINT) return pointTab_.getInstance();
  if (panel == chat_panel::PRESENT) return presentTab_.getInstance();
  if (panel == chat_panel::REPORT) return reportDialog_.showDialog();
  ExternalLogger::log("chat panel open: " + std::string(panel));
}

void MemberChatScreen::showChatScreen(const RoomEntryInfo& info) {
  // The flags left by an earlier stay are cleared before addFrame2, whose callbacks read them.
  peeping_ = info.peeping;
  twoShot_ = false;
  invited_ = false;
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
  // Made before the hooks are set and the layout runs, so that initZoomBase finds it. The picture
  // shape is asked for when needed, not copied.
  zoom_ = std::make_unique<MovieZoom>(services_.loop, services_.root, [this] { return services_.layout.isWide(); });
  zoom_->initialize();
  // endStay drops zoom_ but does not take these hooks back, hence the null tests on it.
  layout.setChatHooks({.twoShotEstablished = [this] { return twoShot_; },
                       .rotateOwnVideo =
                           [this](bool portrait) {
                             shotTab_.videoRotate(portrait ? ShotTabAction::ROT_PORTRAIT : ShotTabAction::ROT_LANDSCAPE);
                           },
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
  // Called directly to lay the screen out for the way the device is held now, without waiting for
  // it to turn.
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
  // Stored first, so a callback asked during initChatPartsFrame already gives the new answer. Only
  // the change to not peeping is passed to the buttons.
  peeping_ = peeping;
  if (!peeping) services_.buttons.initChatPartsFrame();
}

void MemberChatScreen::twoShotChanged(TwoShotState state) {
  const bool established = state == TwoShotState::Established || state == TwoShotState::EstablishedFromGuide;
  // The buttons hear only of a change: going from Waiting to Retry leaves them alone, while Party
  // after Established takes the two-shot look off. twoShot_ is set first because their callback
  // reads it.
  if (established != twoShot_) {
    twoShot_ = established;
    services_.buttons.setTwoShotLook(established);
  }
  switch (state) {
    case TwoShotState::Party: return shotTab_.UnInitialize();
    // The invitation waits behind shot_bt: popped up at entry it would cover the input
    // footer and take the back key's logout confirmation.
    case TwoShotState::Guide:
      invited_ = true;
      return ExternalLogger::log("two-shot invitation: shot_bt opens it");
    case TwoShotState::Waiting: return shotTab_.addTab(ShotTabAction::TAB_WAITING);
    case TwoShotState::Retry: return shotTab_.addTab(ShotTabAction::TAB_SHOT_RETRY);
    case TwoShotState::Established:
    case TwoShotState::EstablishedFromGuide:
      invited_ = false;
      // The menu page comes last because its addTab closes the shot panel if that is still open.
      // TAB_MIC2 is the guide form of the microphone page, with a close button and without the
      // camera button.
      shotTab_.showEstablished(services_.layout.isOrient() == 0);
      return menuTab_.addTab(state == TwoShotState::EstablishedFromGuide ? MenuTabAction::TAB_MIC2 : MenuTabAction::TAB_MIC);
  }
}

void MemberChatScreen::showOwnCamera(std::shared_ptr<rt::display::FrameSource> preview) {
  shotTab_.showOwnCamera(std::move(preview));
}

void MemberChatScreen::showPhoneMark() { ExternalLogger::log("performer marked the member as a phone user"); }

void MemberChatScreen::fitPanelsToStage() {
  const double scaleX = services_.root.scaleX(), scaleY = services_.root.scaleY();
  // Dividing by the root's scale turns the stage size into the root's own units: a stage 540 wide
  // at scale 0.5 gives 1080. With a scale of zero or less the panel stays as placed.
  if (scaleX <= 0 || scaleY <= 0) return;
  pointTab_.fitStage(services_.stage.width() / scaleX, services_.stage.height() / scaleY);
}

void MemberChatScreen::showLimitPoint(long long) {
  // An open point panel stays as it is.
  if (pointTab_.isView()) return;
  // No resize need have come since the screen was built, so the fit is made here before the panel
  // opens.
  fitPanelsToStage();
  pointTab_.getInstance();
  pointTab_.initSuggestion();
}

// twoShot_ goes false before the shot panel closes, since that panel asks for it. zoom_ is made
// new by the next showChatScreen, which also resets peeping_ and invited_. The comment list is not
// touched here.
void MemberChatScreen::endStay(const std::string&, int) {
  menuTab_.UnInitialize();
  twoShot_ = false;
  shotTab_.UnInitialize();
  shotTab_.showOwnCamera(nullptr);
  templateTab_.UnInitialize();
  zoom_.reset();
  pointTab_.stayEnded();
  presentTab_.UnInitialize();
  reportDialog_.UnInitialize();
  recordWarn_.UnInitialize();
  services_.layout.followOrientation(false);
  video_->attach(nullptr);
}

void MemberChatScreen::backKey() { memberChatBackKey(view_, panelHooks()); }

}  // namespace app
