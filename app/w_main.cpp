/*
 * Puts the application together and passes control between its parts. The constructor builds the
 * controllers and joins them with callbacks that capture this. The first launch waits for a stage
 * resize, which fits the canvas and starts the update check; that check calls startApplication,
 * which releases the waiting launch. A chat login then leads to the member's room or to
 * startPerformerStay, and both can return through showEndPage to screen 1. The root's current
 * frame is the only record of the screen showing. The web view, the room and the performer's stay
 * may be absent, so callers test for them.
 */
#include "app/w_main.h"

#include "app/platform/attribution_controller.h"
#include "app/resource/message_level.h"
#include "app/resource/pelm_resources.h"
#include "app/startup/url_manager.h"
#include "app/utils/external_logger.h"
#include "app/utils/json_config.h"
#include "app/utils/native_util.h"
#include "app/utils/media/media_services.h"
#include "runtime/display/text_field.h"

namespace app {
namespace {

using rt::display::Requirement;

constexpr const char* kFirstResizeListener = "WMain.firstResize";

// What the controllers composed here work on, the web pages' footer included.
const std::vector<Requirement>& allNeeds() {
  // Built on the first call and not changed afterwards, so the span that needs() returns stays
  // valid while the program runs.
  static const std::vector<Requirement> needs = [] {
    std::vector<Requirement> all(MaleButtonController::needs().begin(), MaleButtonController::needs().end());
    for (const auto& need : MenuTabAction::needs()) all.push_back(need);
    for (const auto& need : ShotTabAction::needs()) all.push_back(need);
    for (const auto& need : TemplateTabAction::needs()) all.push_back(need);
    for (auto panel : {PointTabAction::needs(), ChipTabAction::needs(), ReportDialogAction::needs(),
                       RecordWarnDialogAction::needs()})
      for (const auto& need : panel) all.push_back(need);
    for (const auto& need : WebNavigationHost::designNeeds()) all.push_back(need);
    for (const auto& need : FemaleButtonControllerAp::needs()) all.push_back(need);
    return all;
  }();
  return needs;
}

std::string yesNo(bool flag) { return flag ? "true" : "false"; }

}  // namespace

std::span<const Requirement> WMain::needs() { return allNeeds(); }

// The hooks handed over here look up web_, memberRoom_ and buttons_ when they are called, not now,
// so they can be passed on before those objects exist. None of them may be called before the step
// that builds what it uses without a test, such as buttons_ in showRetryState.
WMain::WMain(WMainServices services, WMainHandOver handOver)
    : services_(std::move(services)),
      handOver_(std::move(handOver)),
      layout_(services_.stage, services_.root),
      twoShotWait_(services_.loop, TWO_SHOT_WAIT_MS, 0),
      updateCheck_(services_.http, services_.stores,
                   VersionDefinition(services_.constants.branchOs, services_.constants.version.version),
                   UpdateCheck::documentAddress(services_.settings.webHost),
                   {.showUpdateState = [this] { showUpdateState(); },
                    .showRetryState = [this] { buttons_->setRetryFrame(); },
                    .webViewHasLoaded = [this] { return web_ && web_->webViewHasLoaded(); },
                    .startApplication = [this] { startApplication(); }}),
      chatLogin_(services_.savedLogin, services_.push,
                 {.enterMemberRoom =
                      [this](int performerCode, bool peeping) {
                        ExternalLogger::log("room entry: performer " + std::to_string(performerCode) + " peeping " +
                                            yesNo(peeping));
                        // The room starts connecting before the hand-over hook hears of the entry;
                        // each is optional and runs without the other.
                        if (memberRoom_) memberRoom_->initConnection(performerCode, peeping);
                        if (handOver_.enterMemberRoom) handOver_.enterMemberRoom(performerCode, peeping);
                      },
                  .startPerformerStay = [this](const ChatLoginData& login) { startPerformerStay(login); }}),
      foreground_(services_.loop, services_.platform, services_.push,
                  [this] {
                    if (web_) web_->closeDiaWeb();
                  }),
      launches_({.firstLaunchArrived = [this] { onFirstLaunch(); },
                 .currentScreen = [this] { return currentScreen(); },
                 .setLoginWithDeepLink =
                     [this] {
                       if (web_) web_->setLoginWithDeepLink(true);
                     },
                 .chatLogin = [this](const ChatLoginData& login) { chatLogin(login); },
                 .loadInitialPage =
                     [this] {
                       if (web_) web_->loadInitialPage();
                     }}) {
  // 1-2: dialogs, then uncaught errors to the remote log.
  NativeUtil::init(services_.dialogs);
  ExternalLogger::registerGlobalErrorHandler();
  // 3: the back and menu keys.
  keys_ = std::make_unique<KeyboardHandler>(
      services_.stage, BackKeyHooks{.webBack = [this] { return web_ && web_->handleBackKey(); },
                                    .currentScreen = [this] { return currentScreen(); },
                                    .performerBack =
                                        [this] {
                                          ExternalLogger::log("back key: performer logout dialog");
                                          // After a stay has ended its objects remain until they
                                          // are dropped, so the phase is tested as well as the
                                          // pointers: on the end page the back key must not reach
                                          // her screen. The hand-over hook is told either way.
                                          if (performerScreen_ && performer_ && performer_->phase() != performer::PMain::Phase::Ended)
                                            performerScreen_->backKey();
                                          if (handOver_.performerBackKey) handOver_.performerBackKey();
                                        },
                                    .memberBack =
                                        [this] {
                                          ExternalLogger::log("back key: member chat panels");
                                          // Closing panels is left to the chat screen; when the
                                          // room could not be built, only the hand-over hook hears
                                          // the key.
                                          if (chatScreen_) chatScreen_->backKey();
                                          if (handOver_.memberBackKey) handOver_.memberBackKey();
                                        }});
  // 4: the server path and owner code; the start-up documents' bindings.
  serverPath_ = services_.settings.gatewayUrl;
  ownerCode_ = PelmResources::OWNER_CODE;
  JsonConfig::configure(services_.http);
  URLManager::configure(services_.stores, services_.settings.webHost);
  // 5: purchase results go to the web pages.
  if (services_.purchase)
    services_.purchase->setCallback([this](std::string_view result, const PurchaseItem& item) {
      // The pages get every result, failures included, while the points are reloaded only after
      // RESULT_OK and only when there is a member room.
      if (web_) web_->getPurchase(result, item);
      // Bought in a room: the room tells the new balance.
      if (result == IPurchaseController::RESULT_OK && memberRoom_) memberRoom_->reloadPoint();
    });
  // 6-7: the gateway connection, screen 1.
  remoting_ = std::make_unique<RemotingService>(services_.loop, services_.http, serverPath_);
  showScreen(1);
  // 8: the web view, hidden until its first page completes.
  if (services_.createWebPages) {
    // A failure is logged and leaves web_ null. The application runs on without web pages, which
    // is why uses of web_ test it first.
    auto pages = services_.createWebPages(webHooks());
    if (pages)
      web_ = std::move(*pages);
    else
      ExternalLogger::error("web view not created: " + pages.error().describe());
  }
  // 10: the member control panel (the start screen's buttons).
  buttons_ = std::make_unique<MaleButtonController>(
      services_.root, StartScreenActions{.checkUpdate = [this] { checkUpdate(); },
                                         .openMarket = [this] { openMarket(); },
                                         .viewWeb =
                                             [this] {
                                               if (web_) web_->viewWeb();
                                             }});
  // 11: the member's stay, when the platform opens room connections.
  if (services_.roomTransports && services_.richText && services_.imageDecoder && services_.commentList) {
    // Without all four services memberRoom_, stampPictures_ and chatScreen_ stay null. That also
    // rules out the built-in performer's stay, because startPerformerStay requires stampPictures_.
    // The room takes references to remoting_ and twoShotWait_, so both have to exist by now.
    memberRoom_ = std::make_unique<MemberRoom>(
        MemberRoomServices{.loop = services_.loop,
                           .transports = *services_.roomTransports,
                           .gateway = *remoting_,
                           .savedLogin = services_.savedLogin,
                           .stores = services_.stores,
                           .twoShotWait = twoShotWait_,
                           .allowPlainRtmp = services_.settings.allowPlainRtmp,
                           .suggestOnlyWithOneClick = services_.constants.branchOs == "Android",
                           .createPlayer =
                               []() -> std::unique_ptr<rt::media::StreamPlayer> {
                                 // The devices are asked for each time a player is wanted, so they
                                 // may be set up after this constructor. With none, the room gets
                                 // a null player.
                                 auto* devices = media_services::devices();
                                 return devices ? devices->createStreamPlayer() : nullptr;
                               }},
        MemberStayHost{.currentScreen = [this] { return currentScreen(); },
                       .showScreen = [this](int screen) { showScreen(screen); },
                       .setWebViewVisible =
                           [this](bool visible) {
                             if (web_) web_->setWebViewVisible(visible);
                           },
                       .reloadPage =
                           [this] {
                             if (web_) web_->updateWebView();
                           },
                       .keepAwake = [this](bool awake) { services_.platform.keepAwake(awake); },
                       .showEndPage = [this](const std::string& text, int status) { showEndPage(text, status); }});
    // Shared by reference between the member's chat screen and the performer's screen, so it has
    // to be made before either of them.
    stampPictures_ = std::make_unique<HttpStampPictureLoader>(services_.http, *services_.imageDecoder);
    // buttons_ and memberRoom_ are dereferenced here, so both must be built first. The stamp
    // service is passed as a getter instead, because stamps_ is empty until startApplication runs.
    chatScreen_ = std::make_unique<MemberChatScreen>(
        MemberChatScreenServices{.loop = services_.loop,
                                 .stage = services_.stage,
                                 .root = services_.root,
                                 .layout = layout_,
                                 .buttons = *buttons_,
                                 .richText = *services_.richText,
                                 .stampPictures = *stampPictures_,
                                 .commentList = services_.commentList,
                                 .openLink = [this](const std::string& address) { services_.platform.openInBrowser(address); },
                                 .stores = services_.stores,
                                 .stamps = [this] { return stamps_.get(); },
                                 .makeCategoryButton = services_.stampCategoryButton,
                                 .closeDiaWeb =
                                     [this] {
                                       if (web_) web_->closeDiaWeb();
                                     },
                                 .viewDiaWeb =
                                     [this] {
                                       if (web_) web_->viewDiaWeb();
                                     },
                                 .storeItems = [this] { return storeItemsInChat(); },
                                 .purchase =
                                     [this](const std::string& productId) {
                                       // The purchase is made under the member code of the current
                                       // session, so without a room nothing is bought.
                                       if (services_.purchase && memberRoom_)
                                         services_.purchase->purchase(productId, memberRoom_->session().code);
                                     }},
        *memberRoom_);
    // The screen takes the room by reference and so is built second; the room learns of its view
    // only now. The destructor cuts this link again.
    memberRoom_->setView(chatScreen_.get());
  }
  // 12: launches.
  services_.platform.setLaunchHandler([this](const std::vector<std::string>& arguments) { launches_.onLaunch(arguments); });
}

// Keeps the order of purchaseItemsInChat. An id for which the store gives no detail is left out,
// so the result can be shorter than that list; without a purchase service it is empty.
std::vector<PurchaseItem> WMain::storeItemsInChat() const {
  std::vector<PurchaseItem> items;
  if (!services_.purchase) return items;
  for (const auto& id : services_.constants.purchaseItemsInChat)
    if (auto item = services_.purchase->getItemDetail(id)) items.push_back(*item);
  return items;
}

// Takes back callbacks that capture this from the platform, the stage and the purchase service, so
// that none of them calls into a destroyed object.
WMain::~WMain() {
  services_.platform.setLaunchHandler({});
  // The stay loses its view before it is destroyed, so nothing it does on the way out reaches the
  // screen.
  if (performer_) performer_->setView(nullptr);
  performer_.reset();
  performerScreen_.reset();
  // The stay and the layout outlive the chat screen: they no longer reach it.
  if (memberRoom_) memberRoom_->setView(nullptr);
  layout_.followOrientation(false);
  // Empty hooks are enough to silence the layout, which tests each one before calling it.
  layout_.setChatHooks({});
  services_.stage.root().unlisten(rt::display::EventType::Resize, kFirstResizeListener);
  if (services_.purchase) services_.purchase->setCallback({});
  NativeUtil::shutdown();
}

// Called in step 8, before the member's room is built in step 11, so the hooks must test
// memberRoom_ at call time. Without a room both codes read as 0.
WebNavigationHooks WMain::webHooks() {
  return {.chatLogin = [this](const ChatLoginData& login) { chatLogin(login); },
          .currentScreen = [this] { return currentScreen(); },
                    .memberCode = [this] { return std::int64_t{memberRoom_ ? memberRoom_->session().code : 0}; },
          .performerCode = [this] { return std::int64_t{memberRoom_ ? memberRoom_->session().performerCode : 0}; },
          .urlType = [this] { return updateCheck_.performerURLType(); },
          .keepAwake = [this](bool awake) { services_.platform.keepAwake(awake); },
          .stopFollowingOrientation = [] {},
          .writeMemberSystemLine =
              [this](const std::string& text, const std::string& colour) {
                // A system line needs a chat to stand in; without a room it is dropped.
                if (memberRoom_)
                  memberRoom_->chat().writeWel(MemberChatInput::SYSTEM_HANDLE, text, colour, MessageLevel::ALL,
                                               MemberChatInput::TEXT_SIZE);
              },
          .dropPerformerController = [this] { dropPerformerStay(); },
          .diamondRect = [this] { return layout_.getStageRectangle(); }};
}

void WMain::onFirstLaunch() {
  // Listening starts before the aspect ratio is set, so the resize that this may cause is caught.
  // Nothing is fitted or checked until a resize arrives.
  services_.stage.root().listen(rt::display::EventType::Resize, kFirstResizeListener, [this](auto&) { onFirstResize(); });
  services_.stage.setAutoOrients(false);
  services_.stage.setAspectRatio(rt::display::AspectRatio::Any);
}

void WMain::onFirstResize() {
  // Only the first resize starts the application: without this line each later one, such as a
  // rotation, would refit the canvas and run the update check again.
  services_.stage.root().unlisten(rt::display::EventType::Resize, kFirstResizeListener);
  // Fitted first, so that whatever the update check shows on the start screen already has its
  // right size.
  layout_.resizeTop();
  checkUpdate();
}

void WMain::checkUpdate() { updateCheck_.checkUpdate(); }

void WMain::showUpdateState() {
  services_.root.find("menu_mc")->gotoAndStop(2);
  buttons_->setUpdateFrame();
}

void WMain::openMarket() {
  // With no market address the button does nothing.
  if (!getMarketURL().empty()) services_.platform.openInBrowser(getMarketURL());
}

void WMain::startApplication() {
  foreground_.start();
  AttributionController::getInstance().start();
  // The update check may run startApplication again after a retry; the catalogue loads once.
  if (!stamps_)
    stamps_ = std::make_unique<StampService>(
        services_.http, serverPath_,
        StampServiceOutcomes{.domainReady =
                                 [this](const std::string& domain) {
                                   // The domain becomes known only later, so it is pushed to the
                                   // chat comments when it arrives. The performer's screen asks
                                   // for it through its stampDomain hook instead, which gives an
                                   // empty string while there is no stamp service.
                                   if (chatScreen_) chatScreen_->comments().setStampDomain(domain);
                                 },
                             .sendStamp =
                                 [this](std::string_view name) {
                                   // A chosen stamp goes out through the member's room; with no
                                   // room the choice has no effect.
                                   if (memberRoom_) memberRoom_->sendStamp(name);
                                 }});
  // The footer is prepared before the launch is released, because the launch may go straight on to
  // the first page or to a chat login.
  if (web_) web_->initFooter();
  launches_.launchReady();
}

void WMain::receiveDeepLink(const ParsedLaunch& launch) { launches_.receiveDeepLink(launch); }

void WMain::chatLogin(const ChatLoginData& login) { chatLogin_.chatLogin(login); }

// The first part runs for every login: screen 3, web view hidden, device kept awake, hand-over
// hook told. The stay itself is built only when its services are there; otherwise the method ends
// after the hand-over and the orientation.
void WMain::startPerformerStay(const ChatLoginData& login) {
  showScreen(3);
  if (web_) web_->setWebViewVisible(false);
  services_.platform.keepAwake(true);
  ExternalLogger::log("performer stay: performer " + std::to_string(login.performerCode()));
  if (handOver_.startPerformerStay) handOver_.startPerformerStay(login);
  // Marks landscape for the time of the stay; the end page sets it back to 0.
  layout_.setOrient(1);
  if (!services_.roomTransports || !services_.richText || !services_.imageDecoder || !services_.performerCommentList ||
      !services_.designs || !stampPictures_)
    return;
  // Empties performer_ and performerScreen_ at once, while the old objects live until the loop's
  // next turn. The new pair can therefore be assigned below without destroying the old one in the
  // middle of a call.
  dropPerformerStay();
  // Her stay draws on its own window colour; the one before comes back with the end page.
  baseColor_ = services_.stage.background();
  services_.stage.setBackground(rt::display::Color::rgb(PERFORMER_WINDOW_COLOR));
  // Built without a view, since the screen below needs a reference to the stay. setView joins the
  // two once both exist.
  performer_ = std::make_unique<performer::PMain>(
      performer::PMainServices{.loop = services_.loop,
                               .transports = *services_.roomTransports,
                               .http = services_.http,
                               .settings = services_.settings,
                               .gatewayUrl = serverPath_,
                               .devices = services_.mediaDevices,
                               .jpeg = services_.jpeg},
      performer::PerformerStayHost{.currentScreen = [this] { return currentScreen(); },
                                   .showEndPage =
                                       [this](const std::string& text) {
                                         // Undoes what startPerformerStay set: the wake lock, the
                                         // window colour and the orientation, then the screen. The
                                         // stay and its screen are not destroyed here; that waits
                                         // for dropPerformerStay or the destructor.
                                         services_.platform.keepAwake(false);
                                         services_.stage.setBackground(baseColor_);
                                         layout_.setOrient(0);
                                         showEndPage(text, PelmResources::NORMAL);
                                       }},
      nullptr);
  performerScreen_ = std::make_unique<PerformerScreen>(
      PerformerScreenServices{.loop = services_.loop,
                              .stage = services_.stage,
                              .root = services_.root,
                              .richText = *services_.richText,
                              .http = services_.http,
                              .settings = services_.settings,
                              .designs = *services_.designs,
                              .imageDecoder = *services_.imageDecoder,
                              .stampPictures = *stampPictures_,
                              .commentList = services_.performerCommentList,
                              .openLink = [this](const std::string& address) { services_.platform.openInBrowser(address); },
                              .stampDomain = [this] { return stamps_ ? stamps_->getStampDomain() : std::string(); }},
      *performer_);
  // The order matters from here: view first, then the login, and initApplication last, so that the
  // stay starts with a screen to draw on and an id to log in with.
  performer_->setView(performerScreen_.get());
  const AuthPtr auth = login.authData();
  // A login without auth data passes an empty id and password; the performer code is passed in
  // either case.
  performer_->setParameter(auth ? auth->id() : std::string(), auth ? auth->pass() : std::string(), login.performerCode());
  performer_->initApplication();
}

void WMain::dropPerformerStay() {
  // Calling this with no stay is harmless, so startPerformerStay can do so each time.
  if (!performer_) return;
  // Dropped on the next turn: the exit button's release may still be running.
  auto stay = std::shared_ptr<performer::PMain>(std::move(performer_));
  auto screen = std::shared_ptr<PerformerScreen>(std::move(performerScreen_));
  // Detached right away, not in the posted step, so the old stay can't draw through its screen
  // while it waits to be destroyed.
  stay->setView(nullptr);
  // Captures the two objects but not this, so the step does not depend on WMain still being there
  // when it runs. The stay is released before its screen.
  services_.loop.post([stay, screen]() mutable {
    stay.reset();
    screen.reset();
  });
}

// Used by both kinds of stay. Screen 1 has to come first: fixPortraitOnLogout does nothing on any
// other frame, and the message text belongs to the start screen's menu.
void WMain::showEndPage(const std::string& endTextHtml, int status) {
  showScreen(1);
  if (web_) web_->closeDiaWeb();
  buttons_->setLogoutFrame(status);
  // dynamic_cast gives null both when the element is missing and when it is no text field; the
  // text is then left out and the rest of the end page still shows.
  if (auto* message = dynamic_cast<rt::display::TextField*>(services_.root.find("menu_mc.title_mc.message_txt")))
    message->setHtmlText(endTextHtml);
  layout_.fixPortraitOnLogout();
}

int WMain::currentScreen() const { return services_.root.currentFrame(); }

// Frame 1 is the start and end page, 2 the member's chat, 3 the performer's stay. currentScreen
// reads the same frame back, so a jump made elsewhere on the root changes the screen for every
// hook that asks.
void WMain::showScreen(int screen) { services_.root.gotoAndStop(screen); }

}  // namespace app
