#pragma once
// The application object: the composition root of the app. It builds the controllers in
// the app's construction order, hands each the few references it needs and routes the
// events that cross subsystems; the behaviour lives in the controllers.
//
// Construction: native dialogs, the global error handler, the key listener, the server
// path and owner code, the purchase result callback, the gateway connection, screen 1,
// the web pages (the web view created hidden), the two-shot wait timer (10000 ms,
// repeating, not started), the member control panel, then listening for launches.
//
// The start-up chain: the first launch event holds its launch and sets the screen policy;
// the first screen-size change lays the start screen out and runs the update check, whose
// outcomes are the update page, the retry page or startApplication: foreground tracking,
// install attribution, the stamp service, the web footer, launch-ready, then the pending
// launch or the first page. The stamp service's domain goes to the chat screen's comment
// list when the catalogue arrives and at the start of every later stay; a picked stamp goes
// to the member's stay. From then on platform events, page signals and user input drive it.
//
// A member's chat login starts his stay (app/room/MemberRoom) when the platform can open
// room connections and draw the chat screen (MemberChatScreen on screen 2); its end shows
// the end page on screen 1. A performer's chat login (camera and microphone granted)
// starts her stay (app/performer/PMain with PerformerScreen on screen 3); its end shows the
// logged-out title on screen 1, and leaving that page for the web pages drops the stay.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/platform/deployment_settings.h"
#include "app/platform/ipurchase_controller.h"
#include "app/platform/ipush_notification.h"
#include "app/platform/platform_constants.h"
#include "app/remoting_service.h"
#include "app/resource/chat_login_data.h"
#include "app/resource/saved_login.h"
#include "app/room/member_room.h"
#include "app/startup/chat_login.h"
#include "app/startup/foreground_tracker.h"
#include "app/startup/launch_controller.h"
#include "app/startup/update_check.h"
#include "app/startup/web_pages.h"
#include "app/stamp_service.h"
#include "app/view/keyboard_handler.h"
#include "app/chat/http_stamp_picture_loader.h"
#include "app/view/male/male_button_controller.h"
#include "app/view/male/member_chat_screen.h"
#include "app/view/female/performer_screen.h"
#include "app/performer/p_main.h"
#include "app/view/screen_layout.h"
#include "app/web/web_navigation_host.h"
#include "runtime/core/timer.h"
#include "runtime/display/design_loader.h"
#include "runtime/display/stage.h"
#include "runtime/net/http/http_client.h"
#include "runtime/store/store.h"
#include "runtime/system/app_platform.h"
#include "runtime/ui/dialog_extension.h"

namespace app {

// Makes the web pages over the platform's web view with the application object's hooks.
using WebPagesFactory = std::function<rt::Result<std::unique_ptr<WebPages>>(WebNavigationHooks hooks)>;

// Everything the application object is built on; all must outlive it.
struct WMainServices {
  rt::EventLoop& loop;
  rt::display::Stage& stage;
  rt::display::Element& root;  // main_mc, loaded with WMain::needs()
  rt::http::Client& http;
  const rt::store::StoreFolder& stores;
  const DeploymentSettings& settings;
  rt::ui::DialogExtension& dialogs;
  rt::system::AppPlatform& platform;
  SavedLogin& savedLogin;  // the one the web pages share
  IPurchaseController* purchase = nullptr;  // null: no store billing
  IPushNotification* push = nullptr;        // null: no push service
  PlatformConstants constants = PlatformConstants::neutral();
  WebPagesFactory createWebPages;
  rt::rtmp::TransportFactory* roomTransports = nullptr;  // null: no member stays
  // The member's chat screen; a stay needs all three.
  rt::display::RichTextLayouter* richText = nullptr;
  rt::display::ImageDecoder* imageDecoder = nullptr;
  rt::display::Element::Ptr commentList = nullptr;  // design/comment_list.json, MemberChatScreen::commentListNeeds()
  // A new stamp category button (design/stamp_category.json); empty: the stamp page has none.
  std::function<rt::display::Element::Ptr()> stampCategoryButton = {};
  // The performer's screen (with richText and imageDecoder above); null: no performer stays.
  rt::display::Element::Ptr performerCommentList = nullptr;  // design/performer_comment_list.json
  const rt::display::DesignSource* designs = nullptr;         // her dialogs' own design files
  rt::media::MediaDevices* mediaDevices = nullptr;  // her camera, microphone and partner's player
  rt::display::JpegEncoder* jpeg = nullptr;         // null: no idle snapshots
};

// Where the start-up work hands over to the room entry and the performer's stay.
struct WMainHandOver {
  std::function<void(int performerCode, bool peeping)> enterMemberRoom;
  std::function<void(const ChatLoginData&)> startPerformerStay;
  std::function<void()> memberBackKey;     // the back key on the member's chat screen
  std::function<void()> performerBackKey;  // the back key on the performer's screen
};

class WMain {
 public:
  static constexpr rt::TimeMs TWO_SHOT_WAIT_MS = 10000;
  static constexpr std::uint32_t PERFORMER_WINDOW_COLOR = 0x383139;

  // The elements of main_mc the application object and its controllers need.
  static std::span<const rt::display::Requirement> needs();

  WMain(WMainServices services, WMainHandOver handOver = {});
  ~WMain();
  WMain(const WMain&) = delete;
  WMain& operator=(const WMain&) = delete;

  void checkUpdate();
  void startApplication();
  void receiveDeepLink(const ParsedLaunch& launch);
  void chatLogin(const ChatLoginData& login);

  // 1 the start screen, 2 the member's chat screen, 3 the performer's screen.
  int currentScreen() const;
  void showScreen(int screen);

  const VersionDefinition& getVersionDefinition() const { return services_.constants.version; }
  const std::string& getMarketURL() const { return services_.constants.marketUrl; }
  const std::vector<std::string>& getPurchaseItemsInChat() const { return services_.constants.purchaseItemsInChat; }
  // Those of them whose details the store's product list holds.
  std::vector<PurchaseItem> storeItemsInChat() const;
  const std::string& getServerPath() const { return serverPath_; }
  int getOwnerCode() const { return ownerCode_; }

  SavedLogin& savedLogin() { return services_.savedLogin; }
  ScreenLayout& layout() { return layout_; }
  MaleButtonController& buttons() { return *buttons_; }
  RemotingService& remoting() { return *remoting_; }
  rt::Timer& twoShotWait() { return twoShotWait_; }
  // The member's stay; null when the platform opens no room connections.
  MemberRoom* memberRoom() { return memberRoom_.get(); }
  // The member's chat screen; null without a stay.
  MemberChatScreen* memberChatScreen() { return chatScreen_.get(); }
  // The performer's stay and screen; null outside her stay.
  performer::PMain* performerStay() { return performer_.get(); }
  PerformerScreen* performerScreen() { return performerScreen_.get(); }
  bool isForeground() const { return foreground_.isForeground(); }
  bool isLaunchReady() const { return launches_.isLaunchReady(); }
  // The stamp service; null until startApplication.
  StampService* stamps() { return stamps_.get(); }
  // The web pages; null when the platform has no web view.
  WebPages* webPages() { return web_.get(); }

 private:
  WebNavigationHooks webHooks();
  void onFirstLaunch();
  void onFirstResize();
  void showUpdateState();
  void openMarket();
  void startPerformerStay(const ChatLoginData& login);
  void dropPerformerStay();
  void showEndPage(const std::string& endTextHtml, int status);

  WMainServices services_;
  WMainHandOver handOver_;
  ScreenLayout layout_;
  std::unique_ptr<KeyboardHandler> keys_;
  std::string serverPath_;
  int ownerCode_ = 0;
  std::unique_ptr<RemotingService> remoting_;
  std::unique_ptr<WebPages> web_;
  rt::Timer twoShotWait_;
  std::unique_ptr<MaleButtonController> buttons_;
  std::unique_ptr<MemberRoom> memberRoom_;
  std::unique_ptr<HttpStampPictureLoader> stampPictures_;
  std::unique_ptr<MemberChatScreen> chatScreen_;
  std::unique_ptr<StampService> stamps_;
  std::unique_ptr<performer::PMain> performer_;
  std::unique_ptr<PerformerScreen> performerScreen_;
  rt::display::Color baseColor_ = rt::display::Color::rgb(0xFFFFFF);
  UpdateCheck updateCheck_;
  ChatLoginController chatLogin_;
  ForegroundTracker foreground_;
  LaunchController launches_;
};

}  // namespace app
