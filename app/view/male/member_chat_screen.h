#pragma once
// The member's chat screen as the stay sees it: MemberRoomView over view_mc (main_mc's
// second frame) and the comment list. It owns no room state; what the member does goes to
// the stay's MemberRoomIntents through the control panel's MemberChatActions.
//
// - showChatScreen: the control panel wired for this chat, the performer's name, the login
//   code over the picture, the balance, the picture's shape, the layout's hooks, the stamp
//   domain (when the catalogue has loaded), and the screen following the device's
//   orientation from now on;
// - the performer's picture fills movie_mc.video_mc (the layout sizes that box for 16:9 or
//   4:3, and the surface scales the picture into it);
// - the chat log goes to the comment list inside fullComment.commentScr_mc;
// - endStay: the orientation no longer followed and the picture taken away; the application
//   object shows the end page on screen 1.
// - the menu panel (MenuTabAction): menu_bt opens its menu page, the back key its logout
//   confirmation, whose OK leaves the room through the stay's stopView; its microphone and
//   camera pages set the stay's devices; the end closes it.
// - the two-person panel (ShotTabAction): shot_bt and party_bt open it, the stay's two-shot
//   states turn its pages (waiting, retry; established: hidden, with the menu's microphone
//   page and his own camera's picture); once he is the main member shot_bt opens the
//   invitation instead of the plain offer; the end closes it.
//   confirmation, whose OK leaves the room through the stay's stopView; the end closes it.
// - the template panel (TemplateTabAction): template_bt / templatePeep_bt open it; its
//   phrases go to the stay, its stamps through the stamp service; the end closes it.
// - the zoom of her picture (MovieZoom): a new one for every stay, dropped at its end.
// - the point and present panels (PointTabAction, ChipTabAction) from the menu bar, the
//   point panel also on its suggestion page when the balance falls below a threshold; the
//   report dialog (ReportDialogAction) from report_bt; the recording-warning overlay
//   (RecordWarnDialogAction). The end closes them all.
// The other pop-up panels are later work: opening or closing one is a debug line.

#include <functional>
#include <initializer_list>
#include <memory>
#include <random>
#include <string>

#include "app/chat/comment_scrollbar.h"
#include "app/room/member_room_view.h"
#include "app/view/male/male_button_controller.h"
#include "app/stamp_service.h"
#include "app/view/male/menu_tab_action.h"
#include "app/view/male/shot_tab_action.h"
#include "app/view/male/template_tab_action.h"
#include "app/view/movie_zoom.h"
#include "app/view/male/chip_tab_action.h"
#include "app/view/male/menu_tab_action.h"
#include "app/view/male/point_tab_action.h"
#include "app/view/male/record_warn_dialog_action.h"
#include "app/view/male/report_dialog_action.h"
#include "app/view/screen_layout.h"
#include "runtime/display/stage.h"

namespace app {

struct MemberChatScreenServices {
  rt::EventLoop& loop;
  rt::display::Stage& stage;
  rt::display::Element& root;  // main_mc
  ScreenLayout& layout;
  MaleButtonController& buttons;
  rt::display::RichTextLayouter& richText;
  StampPictureLoader& stampPictures;
  rt::display::Element::Ptr commentList;  // design/comment_list.json, loaded with commentListNeeds()
  std::function<void(const std::string& address)> openLink;
  const rt::store::StoreFolder& stores;
  // The stamp service; null until the app has started it.
  std::function<StampService*()> stamps;
  // A stamp category button (design/stamp_category.json, StampAction::categoryButtonNeeds()).
  std::function<rt::display::Element::Ptr()> makeCategoryButton;
  std::function<void()> closeDiaWeb;
  std::function<void()> viewDiaWeb;
  // The platform's store products for the chat and the store purchase of one; empty: none.
  std::function<std::vector<PurchaseItem>()> storeItems;
  std::function<void(const std::string& productId)> purchase;
};

class MemberChatScreen final : public MemberRoomView {
 public:
  static constexpr const char* VIDEO_NAME = "performer_video";

  static std::vector<rt::display::Requirement> commentListNeeds() { return CommentScrollbar::needs(); }

  MemberChatScreen(MemberChatScreenServices services, MemberRoomIntents& intents);
  ~MemberChatScreen() override;
  MemberChatScreen(const MemberChatScreen&) = delete;
  MemberChatScreen& operator=(const MemberChatScreen&) = delete;

  // The back key on screen 2.
  void backKey();

  CommentScrollbar& comments() { return *comments_; }
  MenuTabAction& menuTab() { return menuTab_; }
  ShotTabAction& shotTab() { return shotTab_; }
  TemplateTabAction& templateTab() { return templateTab_; }
  // Null outside a stay.
  MovieZoom* zoom() { return zoom_.get(); }
  PointTabAction& pointTab() { return pointTab_; }
  ChipTabAction& presentTab() { return presentTab_; }
  ReportDialogAction& reportDialog() { return reportDialog_; }
  RecordWarnDialogAction& recordWarn() { return recordWarn_; }
  rt::display::VideoSurface& video() { return *video_; }

  void showChatScreen(const RoomEntryInfo& info) override;
  void showVideo(std::shared_ptr<rt::display::FrameSource> source) override;
  void videoSizeChanged(double width, double height) override;
  void chatLogChanged(const ChatLog& log) override;
  void pointsChanged(long long points, long long freeMinutes) override;
  void peepingChanged(bool peeping) override;
  void twoShotChanged(TwoShotState state) override;
  void showOwnCamera(std::shared_ptr<rt::display::FrameSource> preview) override;
  void showPhoneMark() override;
  void endStay(const std::string& endTextHtml, int status) override;
  void showLimitPoint(long long threshold) override;

  // 1234567 as "1,234,567".
  static std::string groupedDigits(long long value);

 private:
  ChatPanelHooks panelHooks();
  StampService* stampService() const;
  void setText(std::string_view path, const std::string& text);
  void openPanel(std::string_view panel);
  // The point panel placed for the stage's orientation.
  void fitPanelsToStage();
  // Closes those of `panels` that are open.
  void closePanels(std::initializer_list<std::string_view> panels);

  MemberChatScreenServices services_;
  MemberRoomIntents& intents_;
  rt::display::Element& view_;
  std::shared_ptr<rt::display::VideoSurface> video_;
  std::mt19937 random_;
  std::unique_ptr<CommentScrollbar> comments_;
  MenuTabAction menuTab_;
  ShotTabAction shotTab_;
  TemplateTabAction templateTab_;
  std::unique_ptr<MovieZoom> zoom_;
  PointTabAction pointTab_;
  ChipTabAction presentTab_;
  ReportDialogAction reportDialog_;
  RecordWarnDialogAction recordWarn_;
  bool peeping_ = false;
  bool twoShot_ = false;
  bool invited_ = false;  // he became the main member: shot_bt opens the invitation
};

}  // namespace app
