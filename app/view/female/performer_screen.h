#pragma once
// The performer's screen as her stay sees it: PerformerView over pview_mc (main_mc's third
// frame, a 1920 x 1080 landscape design) with the control panel, the comment list in its
// performer variant and her camera's preview. The screen is fitted 16:9 into the window
// (centred, the background stretched over the whole window) and locked to landscape for
// the stay; at its end the application object turns back to portrait.
//
// Her dialogs, editor, stamp card and gift banner are their own panels on her view
// (PerformerDialogs); the screen's own confirmation asks before a ban.
//
// The comment list's font goes 48 -> 72 -> 96 -> 48 (the size is kept for the run) and its
// width narrow (600) or wide (1896, with 72); the first members of a stay make it wide.

#include <memory>
#include <random>
#include <string>

#include "app/chat/comment_scrollbar.h"
#include "app/performer/live_util.h"
#include "app/performer/performer_view.h"
#include "app/view/female/female_button_controller_ap.h"
#include "app/view/female/performer_confirmation.h"
#include "app/view/female/performer_dialog_hooks.h"
#include "app/view/female/performer_dialogs.h"
#include "runtime/display/stage.h"

namespace app {

struct PerformerScreenServices {
  rt::EventLoop& loop;
  rt::display::Stage& stage;
  rt::display::Element& root;  // main_mc
  rt::display::RichTextLayouter& richText;
  rt::http::Client& http;
  const DeploymentSettings& settings;
  const rt::display::DesignSource& designs;  // her dialogs' own design files
  rt::display::ImageDecoder& imageDecoder;
  StampPictureLoader& stampPictures;
  rt::display::Element::Ptr commentList;  // design/performer_comment_list.json, CommentScrollbar::needs()
  std::function<void(const std::string& address)> openLink;
  std::function<std::string()> stampDomain;
};

class PerformerScreen final : public performer::PerformerView {
 public:
  static constexpr double CANVAS_WIDTH = 1920, CANVAS_HEIGHT = 1080;
  static constexpr double NARROW = 600, WIDE = 1896;
  static constexpr int MEMBER_ROWS = 4;

  PerformerScreen(PerformerScreenServices services, performer::PerformerIntents& stay);
  ~PerformerScreen() override;
  PerformerScreen(const PerformerScreen&) = delete;
  PerformerScreen& operator=(const PerformerScreen&) = delete;

  FemaleButtonControllerAp& buttons() { return buttons_; }
  CommentScrollbar& comments() { return *comments_; }
  // The back key on screen 3.
  void backKey() { buttons_.viewLogout(); }
  // The screen fitted 16:9 into the window, centred, the background over all of it.
  void fitScreen();
  void resizeFont();
  void resizeFontInner(int size);
  void resizeComment();
  void resizeCommentInner(bool wide);
  static int nowTextSize() { return nowTextSize_; }

  void showPerformerScreen(const performer::PerformerScreenInfo& info) override;
  void statusChanged(performer::BroadcastStatus status) override;
  void logoutLook(bool breakLook) override { buttons_.setLogoutState(breakLook); }
  void startPanelShown(bool shown) override;
  bool waitTicked() const override { return buttons_.waitTicked(); }
  void chatLogChanged(const ChatLog& log) override;
  void typingChanged(const std::string& line) override;
  void firstMembers() override;
  void membersChanged(const std::vector<performer::MemberRow>& rows, int chatting, int peepers) override;
  void peeperCounter(long long count) override;
  void pointsChanged(long long points) override;
  void showPreview(std::shared_ptr<rt::display::FrameSource> source) override;
  void partnerVideo(std::shared_ptr<rt::display::FrameSource> source) override;
  void partnerTouch(bool on) override;
  void filterChanged(performer::MemberFilter state) override;
  void askTwoShot(std::int64_t memberCode, const std::string& name) override;
  void askTwoShotEnd() override;
  void closeConfirmations() override;
  void startProfileEditor(const std::string& id, const std::string& pass, const std::string& character) override;
  void hideProfileEditor() override;
  void showStampCard(bool first) override;
  void hideStampCard() override;
  void startGiri(const std::string& message, const std::string& kind) override;
  void endStay() override;

 private:
  void setText(std::string_view path, const std::string& text);

  PerformerScreenServices services_;
  performer::PerformerIntents& stay_;
  rt::display::Element& view_;
  PerformerDialogs panels_;
  PerformerDialogHooks dialogs_;
  PerformerConfirmation confirm_;
  FemaleButtonControllerAp buttons_;
  std::mt19937 random_;
  performer::LiveUtil pictures_;
  std::unique_ptr<CommentScrollbar> comments_;
  ChatLog shown_;
  rt::display::Point partnerHome_{};
  bool wide_ = false;
  static inline int nowTextSize_ = 48;
};

}  // namespace app
