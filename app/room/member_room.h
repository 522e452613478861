#pragma once
// The member's stay in a performer's room, as a model apart from widgets.
//
// initConnection shows the loading indicator, asks the gateway for the performer's
// options and then her status, and decides: enter (IDLE without peeping, CHAT), or an
// alert ("お知らせ") and a page reload (IDLE with peeping, OFFLINE, SHOT), or only the
// reload (any other state). Entering connects to the room address (rtmps unless the
// deployment allows plain RTMP, see room_address.h) with the member's six connect
// arguments. On "registerUserInfo" the stay begins: screen 2, the room's shared object
// with the "memberIsPeep" registration and the entry messages, the performer's stream
// played at the performer volume (and played again when the server refuses or ends that
// play, performer_stream_play.h), the point manager and the 60-second point refresh.
//
// Every end (stopView, "getout" on the connection or the room, the administrator's end,
// a refused connect, the connection closing) goes through one place that stops the
// timers, releases the two-shot's devices and own stream, closes the shared object, the
// streams and the connection, and hands the end page's text (HTML) to the application
// object.
//
// An entry that cannot go on tells the member why: a gateway question that fails or
// faults takes the loading indicator down with the alert "通信に失敗しました"; a connect
// that fails or closes without a refusal code, a registration record that is no object,
// and an entry not registered within ENTRY_LIMIT_MS of its start end on the end page with
// the refusal text of "ng" ("接続できませんでした").

#include <functional>
#include <memory>
#include <string>

#include "app/gateway_operations.h"
#include "app/remoting_service.h"
#include "app/resource/saved_login.h"
#include "app/room/log_filter.h"
#include "app/room/member_chat_input.h"
#include "app/room/member_room_view.h"
#include "app/room/performer_stream_play.h"
#include "app/room/point_manage.h"
#include "app/room/room_session.h"
#include "app/room/two_shot.h"
#include "runtime/core/timer.h"
#include "runtime/media/stream_player.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/room_address.h"
#include "runtime/store/store.h"

namespace app {

struct MemberRoomServices {
  rt::EventLoop& loop;
  rt::rtmp::TransportFactory& transports;
  RemotingService& gateway;
  SavedLogin& savedLogin;  // the member's id and password for the connect
  const rt::store::StoreFolder& stores;
  rt::Timer& twoShotWait;  // the application object's 10000 ms timer
  bool allowPlainRtmp = false;
  // The Android branch suggests purchases only to a member offered the quick card purchase.
  bool suggestOnlyWithOneClick = false;
  // A player for the performer's stream; null: her stream is not played.
  std::function<std::unique_ptr<rt::media::StreamPlayer>()> createPlayer;
};

// What the stay asks of the application object.
struct MemberStayHost {
  std::function<int()> currentScreen;
  std::function<void(int screen)> showScreen;
  std::function<void(bool visible)> setWebViewVisible;
  std::function<void()> reloadPage;
  std::function<void(bool awake)> keepAwake;
  // Screen 1 with the end page and this text (HTML).
  std::function<void(const std::string& endTextHtml, int status)> showEndPage;
};

class MemberRoom final : public MemberRoomIntents {
 public:
  static constexpr rt::TimeMs POINT_REFRESH_MS = 60000;
  // From the first gateway question to the room's registration at most.
  static constexpr rt::TimeMs ENTRY_LIMIT_MS = 30000;
  // Point refreshes in a row the room may leave unanswered before the stay ends as with a
  // closed connection: a room that says nothing for so long is gone.
  static constexpr int SILENT_REFRESHES = 3;
  static constexpr int MEMBER_SCREEN = 2;

  enum class Phase { Idle, Checking, Connecting, InRoom };

  // `view` may be null (nothing is shown but the end page) and may be replaced later.
  MemberRoom(MemberRoomServices services, MemberStayHost host, MemberRoomView* screen = nullptr);
  ~MemberRoom() override;
  MemberRoom(const MemberRoom&) = delete;
  MemberRoom& operator=(const MemberRoom&) = delete;

  void setView(MemberRoomView* view) { view_ = view; }
  void initConnection(int performerCode, bool peeping);

  // MemberRoomIntents
  bool speak(std::string_view text) override { return chat_.speak(text); }
  bool whisperSpeak(std::string_view text) override { return chat_.whisperSpeak(text); }
  bool quickPeepSpeak(std::string_view text) override { return chat_.quickPeepSpeak(text); }
  void quickSpeak(std::string_view phrase) override { chat_.quickSpeak(phrase); }
  void sendStamp(std::string_view stampId) override { chat_.sendStamp(stampId); }
  void sendInputStatus(bool typing) override { chat_.sendInputStatus(typing); }
  void blockHandle(std::string_view handle) override { chat_.blockHandle(handle); }
  void stopView() override;
  void askTwoShot(bool fromGuide) override { twoShot_.ask2shot(fromGuide); }
  void cancelTwoShot() override;
  void endTwoShot() override { twoShot_.askEnd(); }
  void changeChatStatus() override { twoShot_.changeChatStatus(); }
  void setCameraOn(bool on) override { twoShot_.setCameraOn(on); }
  void setMicOn(bool on) override { twoShot_.setMicOn(on); }
  void setMicVolume(int level) override { twoShot_.setMicVolume(level); }
  void setVolume(int level) override;
  OwnDevices ownDevices() const override;
  void turnOwnCamera(bool portrait) override { twoShot_.turnCamera(portrait); }
  PointManage* pointManage() override { return pointManage_.get(); }
  ChipInfo chipInfo() const override { return chipInfo_; }
  void transChipPoint(int present) override;
  void reloadPoint() override;
  void writeSystem(std::string_view text) override { chat_.writeSystem(text); }
  std::vector<std::string> createReportTargetList() const override;
  void doReport() override;
  void doReportMember(std::string_view handle) override;

  // The room call that tells the service of a report: performer code, own code, the
  // target's kind ("performer" or "member") and handle.
  static constexpr const char* REPORT_CALL = "report";

  Phase phase() const { return phase_; }
  const RoomSession& session() const { return session_; }
  long long points() const { return points_; }
  long long freeMinutes() const { return freeMinutes_; }
  int performerVolume() const { return perVol_; }
  std::string getOption(int id) const { return options_.getOption(id); }
  const std::string& performerHandle() const { return performerHandle_; }
  const ChatLog& chatLog() const { return chat_.log(); }
  MemberChatInput& chat() { return chat_; }
  TwoShot& twoShot() { return twoShot_; }
  rt::media::StreamPlayer* player() { return player_.get(); }
  rt::rtmp::NetStream* performerStream() { return stream_.get(); }

 private:
  MemberRoomView& view();
  void statusDecision(std::optional<gateway::PerformerStatus> status);
  // The entry cannot go on: the alert while checking, the end page once connecting.
  void entryFailed(std::string_view why);
  void connect();
  void onStatus(const rt::rtmp::NetStatus& status);
  void registered(const rt::rtmp::Arguments& args);
  void joinRoom();
  void firstSync();
  void playPerformer();
  // Every balance from the room; `suggest` false where the balance is only taken over.
  void applyPoints(long long points, bool suggest = true);
  void freeMinutesChanged(long long minutes, bool always);
  void joinedParty(const rt::rtmp::Arguments& args);
  void sizeOfPicture(const rt::rtmp::Arguments& args);
  void installConnectionCallbacks();
  void installRoomCallbacks();
  // The one end of a stay; `message` replaces the text of the pending status.
  void chatEnd(const std::string& message = {});
  // Closes everything of the stay; nothing is called on the room after this. The
  // connection and stream are destroyed on the next turn unless `onNextTurn` is false.
  void release(bool onNextTurn = true);

  MemberRoomServices services_;
  MemberStayHost host_;
  MemberRoomView* view_;
  LogFilter filter_;
  RoomSession session_;
  MemberChatInput chat_;
  TwoShot twoShot_;
  rt::rtmp::MemberRoomServer server_;
  rt::Timer pointRefresh_;
  rt::Timer entryLimit_;
  Phase phase_ = Phase::Idle;
  unsigned entry_ = 0;  // answers of an earlier entry are dropped
  gateway::OptionList options_;
  std::string performerHandle_;
  long long points_ = 0;
  long long freeMinutes_ = 0;
  int pendingStatus_ = 0;
  int unansweredRefreshes_ = 0;  // since the room's last point answer
  int perVol_ = 50;
  bool peepRegistered_ = false;
  std::unique_ptr<rt::rtmp::NetConnection> connection_;
  std::unique_ptr<rt::rtmp::NetStream> stream_;
  std::unique_ptr<PerformerStreamPlay> play_;  // on stream_, gone before it
  std::shared_ptr<rt::media::StreamPlayer> player_;
  std::unique_ptr<PointManage> pointManage_;
  ChipInfo chipInfo_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
