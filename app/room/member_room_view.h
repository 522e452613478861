#pragma once
// The narrow seam between the member's stay (app/room/) and the member's chat screen.
// The stay is a model with events: it owns the connection, the room's shared object, the
// streams, the chat log, the points and the two-shot; the screen owns no room state. It
// implements MemberRoomView (what it is told) and calls MemberRoomIntents (what the user
// asks for). Every call arrives on the event loop; none is made after endStay until the
// next stay's showChatScreen.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/chat/chat_log_entry.h"
#include "app/room/chip_info.h"
#include "runtime/display/video_surface.h"

namespace app {

class PointManage;

// What the two-person panel shows.
enum class TwoShotState {
  Party,        // no two-shot; the panel closed
  Guide,        // the member just became the main member: the guide page
  Waiting,      // his request is out, waiting up to 10 s
  Retry,        // no answer within 10 s: the retry page
  Established,  // the two-shot runs (request from the panel): the menu's microphone page
  EstablishedFromGuide,  // the same, requested from the guide page: the second microphone page
};

// What the chat screen shows when the room accepted the member.
struct RoomEntryInfo {
  std::string performerName;  // the performer's handle
  std::string loginCode;      // the logo over the picture
  bool widePicture = false;   // option 34 "w": 16:9, else 4:3
  bool peeping = false;       // entered as a peeping member (request footer)
  long long points = 0;
  long long freeMinutes = 0;
};

// The member's own devices as the menu panel shows them: his microphone switch and level,
// his camera switch, the performer's volume (0-100).
struct OwnDevices {
  bool micOn = false;
  int micVolume = 0;
  bool cameraOn = false;
  int performerVolume = 50;
};

class MemberRoomView {
 public:
  virtual ~MemberRoomView() = default;
  // Screen 2 is current: lay out the chat screen for this room.
  virtual void showChatScreen(const RoomEntryInfo& info) = 0;
  // The performer's picture; null takes it away.
  virtual void showVideo(std::shared_ptr<rt::display::FrameSource> source) = 0;
  // The performer's picture is to be laid out `width` x `height` (both positive).
  virtual void videoSizeChanged(double width, double height) = 0;
  // The chat log to draw, blocked handles already removed, oldest first.
  virtual void chatLogChanged(const ChatLog& log) = 0;
  virtual void pointsChanged(long long points, long long freeMinutes) = 0;
  // false: the peeping member joined the party (the chatting footer replaces the request one).
  virtual void peepingChanged(bool peeping) = 0;
  virtual void twoShotChanged(TwoShotState state) = 0;
  // The picture of his own camera while it goes out in the two-shot; null takes it away.
  virtual void showOwnCamera(std::shared_ptr<rt::display::FrameSource> preview) = 0;
  // The performer's side marked this member as a phone user: the mark on the picture.
  virtual void showPhoneMark() = 0;
  // The stay is over; close panels. The application object shows screen 1 with the text.
  virtual void endStay(const std::string& endTextHtml, int status) = 0;
  // The balance fell below `threshold`: the point panel on its suggestion page.
  virtual void showLimitPoint(long long /*threshold*/) {}
};

class MemberRoomIntents {
 public:
  virtual ~MemberRoomIntents() = default;
  // The input field's text as a public line, a whisper, a peeping member's request. Each
  // answers whether the screen clears the input field.
  virtual bool speak(std::string_view text) = 0;
  virtual bool whisperSpeak(std::string_view text) = 0;
  virtual bool quickPeepSpeak(std::string_view text) = 0;
  // A fixed phrase, sent unchanged (MessageResources::TEMPLATE_MESSAGES).
  virtual void quickSpeak(std::string_view phrase) = 0;
  virtual void sendStamp(std::string_view stampId) = 0;
  // true once when the keyboard opens, false when it closes.
  virtual void sendInputStatus(bool typing) = 0;
  // Blocks a handle for this stay (the report dialog's member choice).
  virtual void blockHandle(std::string_view handle) = 0;
  // The member leaves (the menu's logout confirmation).
  virtual void stopView() = 0;
  // The two-person panel: ask (fromGuide: from its guide page), cancel a pending request,
  // ask the performer to end a running two-shot, and a peeping member joining the party.
  virtual void askTwoShot(bool fromGuide) = 0;
  virtual void cancelTwoShot() = 0;
  virtual void endTwoShot() = 0;
  virtual void changeChatStatus() = 0;
  // The member's own devices during a two-shot, and the performer's volume (0-100).
  virtual void setCameraOn(bool on) = 0;
  virtual void setMicOn(bool on) = 0;
  virtual void setMicVolume(int level) = 0;
  virtual void setVolume(int level) = 0;
  virtual OwnDevices ownDevices() const = 0;
  // The screen turned: his camera captures upright for it (portrait 240 x 320, else 320 x 240).
  virtual void turnOwnCamera(bool portrait) = 0;
  // Points and presents (the point and present panels) and the report dialog. The point
  // manager is null outside a stay.
  virtual PointManage* pointManage() { return nullptr; }
  virtual ChipInfo chipInfo() const { return {}; }
  // Present 1, 2 or 3 of chipInfo() to the performer ("transChipPoint").
  virtual void transChipPoint(int /*present*/) {}
  // Asks the room for the balance now ("reloadPoint"); its answer updates the screen.
  virtual void reloadPoint() {}
  // A "SYSTEM" line in the member's chat log.
  virtual void writeSystem(std::string_view /*text*/) {}
  // The performer's handle, then the handles of the members who wrote.
  virtual std::vector<std::string> createReportTargetList() const { return {}; }
  // The member reports the performer and leaves, or reports a member and hides his lines.
  virtual void doReport() {}
  virtual void doReportMember(std::string_view /*handle*/) {}
};

}  // namespace app
