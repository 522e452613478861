#pragma once
// The member's side of the two-person chat: who may ask (the main member the server
// names), the request ("send2shotStatus", then "ask2shot"(true) when the performer's
// "ask2shotResponse" names him) with the 10000 ms wait of the application object's
// timer, "cancel2shot", the established and ended states, the end request, and the
// member's own stream (his code) published during the two-shot with the microphone and,
// when switched on, the camera, both obtained through MicrophoneService / CameraService.
// The microphone goes out for the whole two-shot (its switch tells the performer's side
// whether to listen, its level is the gain); the camera, the first front one or else the
// default one, captures 240 x 320 upright (320 x 240 while the screen is landscape) at
// 8 frames per second and quality 65, and its picture is shown to him too.
//
// Other room clients are untrusted: an "ask2shotResponse" for his code starts the paid
// two-shot only while his own request is pending, once per request. Every end of the stay
// (release) detaches and releases camera and microphone and closes the own stream.

#include <functional>
#include <memory>
#include <string>

#include "app/room/member_chat_input.h"
#include "app/room/member_room_view.h"
#include "app/room/room_session.h"
#include "runtime/core/timer.h"
#include "runtime/media/camera.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/store/store.h"

namespace app {

class TwoShot {
 public:
  static constexpr int GUIDE_MIC_VOLUME = 50;

  static constexpr int CAMERA_SHORT_SIDE = 240;
  static constexpr int CAMERA_LONG_SIDE = 320;
  static constexpr double CAMERA_FPS = 8;
  static constexpr int CAMERA_QUALITY = 65;

  struct Outcomes {
    std::function<void(TwoShotState)> stateChanged;
    std::function<void(long long points)> applyPoints;
    // His camera's picture while it goes out; null when it stops.
    std::function<void(std::shared_ptr<rt::display::FrameSource>)> ownCamera;
  };

  // `wait` is the application object's 10000 ms two-shot wait timer.
  TwoShot(const RoomSession& session, rt::Timer& wait, MemberChatInput& chat, const rt::store::StoreFolder& stores,
          Outcomes outcomes);
  ~TwoShot();
  TwoShot(const TwoShot&) = delete;
  TwoShot& operator=(const TwoShot&) = delete;

  // At registration: no main member yet (-1), party, microphone level 0, camera off.
  void reset();
  // The stay ends: the wait stops, devices are detached, the own stream closes.
  void release();

  void ask2shot(bool fromGuide);
  void cancel2shot();
  // Asks the performer to end the running two-shot ("send2shotDestory").
  void askEnd();
  // A peeping member asks to join the party.
  void changeChatStatus();
  void setCameraOn(bool on);
  void setMicOn(bool on);
  void setMicVolume(int level);
  // The screen's orientation: the camera's capture size and "changeRotate" 0 / 1.
  void turnCamera(bool portrait);

  bool shotEstablished() const { return established_; }
  bool waiting() const { return pending_; }
  int mainMemberCode() const { return mainMember_; }
  int micVolume() const { return micVolume_; }
  bool cameraOn() const { return cameraOn_; }
  // His own stream is open (an established two-shot).
  bool publishing() const { return stream_ != nullptr; }
  bool micOn() const { return micOn_; }
  // The member's own stream while the two-shot runs, else null.
  rt::rtmp::NetStream* ownStream() { return stream_.get(); }

  // "establish2shot", "destory2shot", "uptime2shot", "message", "reloadMainMemberCode" on the
  // connection; "ask2shotResponse", "reject2shotCancel", "getMainMemberCode" on the room.
  void installConnectionCallbacks(rt::rtmp::ClientObject& client);
  void installRoomCallbacks(rt::rtmp::ClientObject& client);

 private:
  void mainMemberChanged(std::int64_t code);
  void answered(const rt::rtmp::Arguments& args);
  void established(const rt::rtmp::Arguments& args);
  void ended();
  void message(const rt::rtmp::Arguments& args);
  void noAnswer();
  void attachMicrophone();
  void attachCamera();
  void detachCamera();
  void captureUpright(rt::media::Camera& camera) const;
  void closeStream();
  void tell(TwoShotState state);

  const RoomSession& session_;
  rt::Timer& wait_;
  MemberChatInput& chat_;
  const rt::store::StoreFolder& stores_;
  Outcomes outcomes_;
  int mainMember_ = -1;
  bool pending_ = false;      // his request is out and unanswered
  bool askedServer_ = false;  // "ask2shot" went out for the pending request
  bool established_ = false;
  std::string origin_;  // "" or "guide"
  int micVolume_ = 0;
  bool micOn_ = false;  // kept for the run, as the member left it
  bool cameraOn_ = false;
  bool portrait_ = true;
  rt::media::Camera* camera_ = nullptr;  // attached to the own stream
  std::unique_ptr<rt::rtmp::NetStream> stream_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app
