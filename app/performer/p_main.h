#pragma once
// The performer's stay, from the chat login's hand-over to her end page: her own gateway
// connection, the media-server connection and its registration, the room's shared object,
// her outgoing stream (published at registration without camera or microphone: the stay
// starts on a break), going on air and back to a break, the room's events (lines, typing,
// entries, the member list with its automatic logout, whispers, the history exchange,
// two-shots with the partner's stream and the minute report), her own lines, the 15 s
// connection check and every end. Each end goes through one place that stops the timers,
// releases camera, microphone and streams, closes the shared object and the connection,
// and hands the end text to the application object.
//
// Her password is held only here, in memory, for the stay: it goes into the connect, the
// start-of-work notice and the profile line editor's saves, and nowhere else.
//
// p_main.cpp holds the stay's life (connect, registration, going on air, breaks, devices,
// ends), p_main_room.cpp the room's events and her lines, p_main_two_shot.cpp two-shots.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform/deployment_settings.h"
#include "app/performer/dia_action.h"
#include "app/performer/image_upload.h"
#include "app/performer/member_list.h"
#include "app/performer/performer_publisher.h"
#include "app/performer/performer_room_log.h"
#include "app/performer/performer_view.h"
#include "app/performer/preview_snapshot.h"
#include "app/remoting_service.h"
#include "app/resource/pelm_resources.h"
#include "app/gateway_operations.h"
#include "runtime/core/timer.h"
#include "runtime/display/jpeg_encoder.h"
#include "runtime/media/media_devices.h"
#include "runtime/net/http/http_client.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"

namespace app::performer {

struct PMainServices {
  rt::EventLoop& loop;
  rt::rtmp::TransportFactory& transports;
  rt::http::Client& http;
  const DeploymentSettings& settings;
  std::string gatewayUrl;
  rt::media::MediaDevices* devices = nullptr;  // null: nothing is published
  rt::display::JpegEncoder* jpeg = nullptr;    // null: no idle snapshots
};

// What the stay asks of the application object.
struct PerformerStayHost {
  std::function<int()> currentScreen;
  // Screen 1 with the logged-out title and this text (HTML), back to portrait.
  std::function<void(const std::string& endTextHtml)> showEndPage;
};

class PMain final : public PerformerIntents {
 public:
  static constexpr int PERFORMER_SCREEN = 3;
  static constexpr rt::TimeMs CONNECTION_CHECK_MS = 15000;
  static constexpr rt::TimeMs TWO_SHOT_REPORT_MS = 60000;
  // From the stay's start to her registration; an entry that takes longer has failed.
  static constexpr rt::TimeMs ENTRY_LIMIT_MS = 30000;
  enum class Phase { Idle, Connecting, Registered, Ended };

  PMain(PMainServices services, PerformerStayHost host, PerformerView* view);
  ~PMain() override;
  PMain(const PMain&) = delete;
  PMain& operator=(const PMain&) = delete;

  void setView(PerformerView* view) { view_ = view; }
  void setParameter(std::string id, std::string pass, std::int64_t performerCode);
  void initApplication(bool stealth = true);

  // PerformerIntents
  void startPublish() override;
  void startRest() override;
  bool speak(std::string_view text) override;
  void changeMemberFilterRotate() override;
  void banMember(std::int64_t memberCode) override;
  void setChatFontSize(int size) override { fontSize_ = size; }
  BroadcastStatus status() const override { return status_; }
  // The option answer at the position of `item` in the request list; "" otherwise.
  std::string getOption(int item) const override;

  // PerformerControls
  CamQuality getQuality() const override { return quality_; }
  void changeViewMode(CamQuality level) override;
  MemberFilter getMemberFilter() const override { return filter_; }
  void changeMemberFilter(MemberFilter state) override;
  int micVol() const override { return micVol_; }
  void setMicVol(int level) override;
  bool isMicOn() const override { return micOn_; }
  void setMicOn(bool on) override;
  bool changeMicOn() override;
  void setMicGain(int gain) override;
  rt::media::Microphone* microphone() override { return publisher_.microphone(); }
  int perVol() const override { return perVol_; }
  bool isPerOn() const override { return perOn_; }
  void setPerVolOn(bool on) override;
  bool changePerVolOn() override;
  void setVolume(int level) override;
  void clickLogout() override { logout(PelmResources::NORMAL); }
  void accept2shot(std::int64_t memberCode) override;
  void reject2shot(std::int64_t memberCode) override;
  void destory2shot() override;
  void reject2shotCancel() override;
  void changeCamera() override;

  // PerformerStayState
  bool isPerformerScreenShown() const override;
  bool isOnAir() const override { return status_ == BroadcastStatus::OnAir || status_ == BroadcastStatus::OnAirWaiting; }
  bool isConnected() const override { return connection_ && connection_->connected(); }
  std::int64_t performerCode() const override { return code_; }


  // Logout with a status (NORMAL, ADMIN_OUT).
  void logout(int status);

  Phase phase() const { return phase_; }
  const std::string& handle() const { return handle_; }
  std::int64_t roomCode() const { return roomCode_; }
  long long points() const { return points_; }
  bool twoShotEstablished() const { return shotEstablished_; }
  std::int64_t partnerCode() const { return partnerCode_; }
  const PerformerRoomLog& roomLog() const { return log_; }
  const MemberListAS& members() const { return members_; }
  rt::TimeMs keepAliveMs() const { return keepAlive_.delay(); }
  bool keepAliveRunning() const { return keepAlive_.running(); }
  bool connectionCheckRunning() const { return connectionCheck_.running(); }
  bool entryLimitRunning() const { return entryLimit_.running(); }
  ImageUpload* snapshots() { return snapshots_.get(); }
  DiaAction* diamonds() { return dia_.get(); }
  rt::rtmp::NetStream* outgoing() { return stream_.get(); }
  rt::rtmp::NetStream* partnerStream() { return partnerStream_.get(); }
  bool carriesMedia() const { return mediaOn_; }

 private:

  PerformerView& view();
  void findMediaServer();
  void connect(const std::string& server, const std::string& suffix);
  void onStatus(const rt::rtmp::NetStatus& status);
  void registered(const rt::rtmp::Arguments& args);
  void openRoom();
  void publishStart();
  void installConnectionCallbacks();
  void installRoomCallbacks();
  void setStatus(BroadcastStatus status);
  void memberListUpdated(const rt::rtmp::Arguments& args);
  void established(const rt::rtmp::Arguments& args);
  void shotEnded();
  void attachMember(std::int64_t code);
  void clearMember();
  void restStart();
  void restEnd();
  void applyPoints(long long points);
  void connectHandler();
  // The stay could not be set up (gateway, connect, registration): its end page at once.
  void entryFailed(std::string_view why);
  // Stops the timers and closes the room, the streams and the connection; they are dropped
  // on the next turn, or now when the stay itself goes (the loop may be going too).
  void close(bool dropNow = false);
  void chatEnd(const std::string& text = {});

  PMainServices services_;
  PerformerStayHost host_;
  PerformerView* view_;
  std::unique_ptr<RemotingService> gateway_;
  PerformerPublisher publisher_;
  PerformerRoomLog log_;
  MemberListAS members_;
  rt::Timer connectionCheck_;
  rt::Timer keepAlive_;
  rt::Timer twoShotReport_;
  rt::Timer entryLimit_;

  std::string id_;
  std::string pass_;
  std::int64_t code_ = 0;
  bool stealth_ = true;
  Phase phase_ = Phase::Idle;
  gateway::OptionList options_;
  std::vector<std::string> illegalWords_;
  std::string server_;
  std::string handle_;
  std::int64_t roomCode_ = 0;
  long long points_ = 0;
  bool forceTwoShot_ = false;
  int logoutStatus_ = 0;
  BroadcastStatus status_ = BroadcastStatus::Rest;
  bool waiting_ = false;
  bool chatFace_ = false;  // the info panel shows its chat face (a member has come)
  bool memberLoginState_ = false;
  bool workStarted_ = false;  // the first start of work of the stay is behind
  bool viewPeepInfo_ = false;
  bool shotEstablished_ = false;
  bool interactive2shot_ = false;
  std::int64_t partnerCode_ = 0;
  MemberFilter filter_ = MemberFilter::VIEW;
  CamQuality quality_ = CamQuality::HIGH;
  int micVol_ = 100;
  bool micOn_ = true;
  int perVol_ = 50;
  bool perOn_ = true;
  int fontSize_ = 48;
  bool mediaOn_ = false;
  rt::http::RequestId startNotice_ = 0;

  std::unique_ptr<rt::rtmp::NetConnection> connection_;
  rt::rtmp::SharedObject* room_ = nullptr;
  std::unique_ptr<rt::rtmp::NetStream> stream_;
  std::unique_ptr<rt::rtmp::NetStream> partnerStream_;
  std::shared_ptr<rt::media::StreamPlayer> partnerPlayer_;
  std::unique_ptr<PreviewSnapshot> preview_;
  std::unique_ptr<ImageUpload> snapshots_;
  std::unique_ptr<DiaAction> dia_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::performer
