#pragma once
// The seam between the performer's stay (PMain) and her screen. The stay owns the
// connection, the streams, the room's shared object, the lines and the member list; the
// screen owns no room state. It implements PerformerView (what it is told) and calls
// PerformerIntents (what she asks for). Every call arrives on the event loop.

#include <memory>
#include <string>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "app/performer/member_list.h"
#include "app/performer/performer_controls.h"
#include "app/performer/performer_texts.h"
#include "runtime/display/video_surface.h"

namespace app::performer {

struct PerformerScreenInfo {
  std::string handle;
  std::int64_t code = 0;
  long long points = 0;
  std::string profilePictureUrl;
};

class PerformerView {
 public:
  virtual ~PerformerView() = default;
  // Registration: the screen laid out for this stay (controls wired, gift banner and input
  // box hidden, her picture, the points).
  virtual void showPerformerScreen(const PerformerScreenInfo& info) = 0;
  virtual void statusChanged(BroadcastStatus status) = 0;
  // The logout button's break look (on air) or logout look.
  virtual void logoutLook(bool breakLook) = 0;
  virtual void startPanelShown(bool shown) = 0;
  // The waiting box on the start panel is ticked.
  virtual bool waitTicked() const = 0;
  virtual void chatLogChanged(const ChatLog& log) = 0;
  virtual void typingChanged(const std::string& line) = 0;
  // The first members of the stay: the comment list wide at 72, the guide hidden.
  virtual void firstMembers() = 0;
  // The info panel's chat face with these counts, and the member list's rows.
  virtual void membersChanged(const std::vector<MemberRow>& rows, int chatting, int peepers) = 0;
  // Before the first member: the waiting face's peeper counter.
  virtual void peeperCounter(long long count) = 0;
  virtual void pointsChanged(long long points) = 0;
  // Her own camera in the local preview; null takes it away.
  virtual void showPreview(std::shared_ptr<rt::display::FrameSource> source) = 0;
  // The partner's picture (rot_bt shown with it); null clears it. `touch` makes the window
  // tappable and draggable.
  virtual void partnerVideo(std::shared_ptr<rt::display::FrameSource> source) = 0;
  virtual void partnerTouch(bool on) = 0;
  virtual void filterChanged(MemberFilter state) = 0;
  // Dialogs: a member's two-shot request, his request to end it, closing any open one.
  virtual void askTwoShot(std::int64_t memberCode, const std::string& name) = 0;
  virtual void askTwoShotEnd() = 0;
  virtual void closeConfirmations() = 0;
  // The profile line editor with her current line (at registration), saving with her login;
  // hidden for the rest of the stay once members come.
  virtual void startProfileEditor(const std::string& id, const std::string& pass, const std::string& character) = 0;
  virtual void hideProfileEditor() = 0;
  // The event stamp card: at each start of work (`first`: the first of the stay), hidden
  // with its countdown stopped at breaks and when members come.
  virtual void showStampCard(bool first) = 0;
  virtual void hideStampCard() = 0;
  // A gift's banner ("writeGiriNew").
  virtual void startGiri(const std::string& message, const std::string& kind) = 0;
  // The stay is over: dialogs closed, pictures taken away; the application object then
  // shows the end page.
  virtual void endStay() = 0;
};

class PerformerIntents : public PerformerControls {
 public:
  virtual void startPublish() = 0;
  virtual void startRest() = 0;
  // The typed line; true when the field is to be cleared.
  virtual bool speak(std::string_view text) = 0;
  virtual void changeMemberFilterRotate() = 0;
  // Sends a member of her room out for good (the member list's ban button).
  virtual void banMember(std::int64_t memberCode) = 0;
  // Her chat font size, recorded in the history entries she hands out.
  virtual void setChatFontSize(int size) = 0;
  virtual BroadcastStatus status() const = 0;
  // Her option item `item` from the gateway ("" when unknown).
  virtual std::string getOption(int item) const = 0;
};

}  // namespace app::performer
