/*
 * Runs the two-shot from events: the member's actions, the connection's and the room's callbacks
 * and the wait timer change a few flags, and tell() reports the resulting state. A request passes
 * through ask2shot, answered and established; a refusal, a cancel or the timer clears it on the
 * way. The own stream exists from established() until closeStream(), and the devices join it when
 * their setup callbacks run. The session, timer, chat and stores are held by reference and must
 * outlive this object.
 */
#include "app/room/two_shot.h"

#include <algorithm>

#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/store_names.h"
#include "app/utils/external_logger.h"
#include "app/utils/media/camera_service.h"
#include "app/utils/media/media_services.h"
#include "app/utils/media/microphone_service.h"

namespace app {

namespace {
using rt::rtmp::Arguments;
}

TwoShot::TwoShot(const RoomSession& session, rt::Timer& wait, MemberChatInput& chat,
                 const rt::store::StoreFolder& stores, Outcomes outcomes)
    : session_(session), wait_(wait), chat_(chat), stores_(stores), outcomes_(std::move(outcomes)) {
  // The timer is borrowed: its tick handler is taken here and given back in the destructor, so one
  // TwoShot at a time can use it.
  wait_.onTick = [this] { noAnswer(); };
}

TwoShot::~TwoShot() {
  *alive_ = false;
  wait_.onTick = nullptr;
  wait_.stop();
  closeStream();
}

void TwoShot::reset() {
  release();
  mainMember_ = -1;
  origin_.clear();
  // Assigned directly, because setMicVolume() would write the zero over the level in the member's
  // store.
  micVolume_ = 0;
  cameraOn_ = false;
}

void TwoShot::release() {
  wait_.stop();
  pending_ = false;
  askedServer_ = false;
  established_ = false;
  closeStream();
}

void TwoShot::tell(TwoShotState state) {
  if (outcomes_.stateChanged) outcomes_.stateChanged(state);
}

void TwoShot::mainMemberChanged(std::int64_t code) {
  // The guide is told only on the step from -1 to his own code: for member 7, -1 to 7 tells it,
  // while -1 to 5 to 7 does not.
  if (mainMember_ == -1 && code == session_.code) tell(TwoShotState::Guide);
  mainMember_ = static_cast<int>(code);
}

void TwoShot::ask2shot(bool fromGuide) {
  if (!session_.open() || established_) return;
  if (session_.code != mainMember_) {
    chat_.writeSystem(MessageResources::MSG_2SHOT_NOT_MAIN_MEMBER);
    return tell(TwoShotState::Party);
  }
  origin_ = fromGuide ? "guide" : "";
  pending_ = true;
  // A new ask renews the once-per-request guard, even over a request that is still pending.
  askedServer_ = false;
  session_.send("send2shotStatus", rt::rtmp::args(true, session_.code));
  wait_.reset();
  wait_.start();
  tell(TwoShotState::Waiting);
}

void TwoShot::answered(const Arguments& args) {
  if (args.size() < 2 || args[1].asInt(-1) != session_.code) return;
  // Only his own pending request may become a paid two-shot, and only once.
  if (!pending_ || askedServer_ || established_) return;
  // pending_ stays true after the performer's answer, so this flag is what stops a repeated
  // response from calling the server again.
  askedServer_ = true;
  session_.call("ask2shot", rt::rtmp::args(true));
}

// The wait is not stopped by the performer's answer, so it also covers an "establish2shot" that
// fails to come. Retry is told last, when waiting() is already false.
void TwoShot::noAnswer() {
  wait_.stop();
  cancel2shot();
  tell(TwoShotState::Retry);
}

// Tells no state: noAnswer() adds Retry, and another caller has to show its own.
void TwoShot::cancel2shot() {
  wait_.stop();
  pending_ = false;
  askedServer_ = false;
  session_.call("cancel2shot");
}

void TwoShot::message(const Arguments& args) {
  const auto item = MessageResources::getPelmMessageItem(args.empty() ? std::string() : args[0].asString());
  chat_.writeSystem(item.en);
  // Other messages are only written to the chat. A refusal that comes while a two-shot runs clears
  // the request but leaves the running one and its shown state alone.
  if (item.id == MessageResources::MSG_2SHOT_REFUSED) {
    wait_.stop();
    pending_ = false;
    askedServer_ = false;
    if (!established_) tell(TwoShotState::Party);
  }
}

void TwoShot::established(const Arguments& args) {
  wait_.stop();
  pending_ = false;
  askedServer_ = false;
  established_ = true;
  // The sixth argument carries the points; a shorter message, or one with no number there, leaves
  // them as they are.
  if (args.size() > 5 && args[5].isNumber() && outcomes_.applyPoints) outcomes_.applyPoints(args[5].asInt());
  const bool fromGuide = origin_ == "guide";
  // Set before attachMicrophone(), whose callback takes micVolume_ as the gain. A level he already
  // chose, say 20, is kept.
  if (fromGuide && micVolume_ == 0) setMicVolume(GUIDE_MIC_VOLUME);
  // His own stream; the microphone and camera join it as he switches them on.
  closeStream();
  // The previous stream was closed just above, so a repeated "establish2shot" does not leave two
  // streams open. session_.connection must be set by now.
  stream_ = std::make_unique<rt::rtmp::NetStream>(*session_.connection);
  stream_->publish(std::to_string(session_.code));
  attachMicrophone();
  if (cameraOn_) attachCamera();
  tell(fromGuide ? TwoShotState::EstablishedFromGuide : TwoShotState::Established);
  origin_.clear();
  chat_.writeSystem(MessageResources::MSG_2SHOT_ESTABLISHED);
}

// cameraOn_ and the microphone level stay as they were, so the next two-shot attaches the camera
// without another switch.
void TwoShot::ended() {
  established_ = false;
  closeStream();
  tell(TwoShotState::Party);
  chat_.writeSystem(MessageResources::MSG_2SHOT_DESTROYED);
}

// Changes nothing here: established_ and the stream stay until "destory2shot" arrives and ended()
// runs.
void TwoShot::askEnd() {
  if (established_) session_.send("send2shotDestory", rt::rtmp::args(session_.code));
}

void TwoShot::changeChatStatus() {
  if (session_.peeping || session_.peepingLogin)
    session_.call("changeChatStatus", rt::rtmp::args(session_.roomCode, session_.code, false));
}

// The microphone stays on the stream; the switch tells her side whether to listen, also
// when a slider switched it on.
void TwoShot::setMicOn(bool on) {
  if (on == micOn_) return;
  micOn_ = on;
  if (stream_) session_.send("playMemberMic", rt::rtmp::args(on));
}

void TwoShot::setCameraOn(bool on) {
  cameraOn_ = on;
  if (!stream_) return;
  // Switching on sends nothing yet; attachCamera() announces the picture once the camera is
  // attached.
  if (on) return attachCamera();
  detachCamera();
  session_.send("playMemberMov", rt::rtmp::args(false));
}

void TwoShot::turnCamera(bool portrait) {
  if (portrait == portrait_) return;
  portrait_ = portrait;
  // Without an attached camera the turn is only remembered, and attachCamera() uses it for the
  // capture size and the rotation message.
  if (!camera_) return;
  captureUpright(*camera_);
  session_.send("changeRotate", rt::rtmp::args(portrait_ ? 0 : 1));
}

void TwoShot::captureUpright(rt::media::Camera& camera) const {
  if (portrait_) camera.setMode(CAMERA_SHORT_SIDE, CAMERA_LONG_SIDE, CAMERA_FPS, false);
  else camera.setMode(CAMERA_LONG_SIDE, CAMERA_SHORT_SIDE, CAMERA_FPS, false);
}

void TwoShot::attachMicrophone() {
  // The setup callback may run after this object is gone. The weak pointer expires together with
  // alive_, and then `this` is not touched.
  std::weak_ptr<bool> alive = alive_;
  MicrophoneService::setup(
      [this, alive](rt::media::Microphone& microphone) {
        if (!alive.lock() || !stream_) return;
        microphone.setGain(micVolume_);
        stream_->attachAudio(&microphone);
        session_.send("startInteractive2shot", rt::rtmp::args(std::to_string(session_.code)));
        session_.send("playMemberMov", rt::rtmp::args(true));
      },
      true);
}

void TwoShot::attachCamera() {
  std::weak_ptr<bool> alive = alive_;
  CameraService::setup(
      [this, alive](rt::media::Camera& fallback) {
        // Much can change before the setup answers: the stream may have closed, the camera may be
        // switched off again, or an earlier setup may have attached one already.
        if (!alive.lock() || !stream_ || !cameraOn_ || camera_) return;
        // The camera facing him, when the device has one.
        camera_ = &fallback;
        if (auto* devices = media_services::devices())
          for (auto* camera : devices->cameras())
            if (camera->position() == rt::media::CameraPosition::Front) {
              camera_ = camera;
              break;
            }
        captureUpright(*camera_);
        camera_->setQuality(0, CAMERA_QUALITY);
        stream_->attachCamera(camera_);
        if (outcomes_.ownCamera) outcomes_.ownCamera(camera_->preview());
        session_.send("playMemberMov", rt::rtmp::args(true));
        session_.send("changeRotate", rt::rtmp::args(portrait_ ? 0 : 1));
      },
      true, [] { ExternalLogger::log("two-shot: no camera for the member's stream"); });
}

void TwoShot::detachCamera() {
  if (!camera_) return;
  // A null camera_ is also what lets attachCamera() attach one again.
  camera_ = nullptr;
  if (stream_) stream_->attachCamera(nullptr);
  if (outcomes_.ownCamera) outcomes_.ownCamera(nullptr);
}

// Out-of-range levels are clamped, 130 to 100 and -5 to 0. The gain callback at the end takes the
// level by value, so it does not depend on this object's life.
void TwoShot::setMicVolume(int level) {
  micVolume_ = std::clamp(level, 0, 100);
  // A store that cannot be opened or flushed does not stop the change: the level holds in memory
  // and still reaches the microphone.
  if (auto store = stores_.open(StoreNames::member(PelmResources::OWNER_CODE))) {
    store->setNumber(std::string(StoreNames::MEMBER_MIC_VOLUME), micVolume_);
    if (auto flushed = store->flush(); !flushed) ExternalLogger::warn("mic_volume not stored: " + flushed.error().describe());
    (void)store->close();
  }
  // No permission is asked here: only a microphone already at hand takes the gain.
  if (MicrophoneService::isAvailable())
    MicrophoneService::setup([level = micVolume_](rt::media::Microphone& m) { m.setGain(level); });
}

// Does nothing without a stream, so release(), ended(), established() and the destructor can each
// call it. detachCamera() needs stream_ still set, hence the reset at the end.
void TwoShot::closeStream() {
  if (!stream_) return;
  // Detached first: the devices stop capturing for this stream.
  detachCamera();
  stream_->attachCamera(nullptr);
  stream_->attachAudio(nullptr);
  stream_->close();
  stream_.reset();
  ExternalLogger::log("two-shot: own stream closed, camera and microphone released");
}

// The handlers capture `this` directly, so this object has to outlive the client's calls to them.
void TwoShot::installConnectionCallbacks(rt::rtmp::ClientObject& client) {
  client.on("establish2shot", [this](const Arguments& a) { established(a); });
  client.on("destory2shot", [this](const Arguments&) { ended(); });
  client.on("uptime2shot", [this](const Arguments& a) {
    if (a.size() > 1 && a[1].isNumber() && outcomes_.applyPoints) outcomes_.applyPoints(a[1].asInt());
  });
  client.on("message", [this](const Arguments& a) { message(a); });
  client.on("reloadMainMemberCode", [this](const Arguments& a) {
    if (!a.empty() && a[0].isNumber()) mainMemberChanged(a[0].asInt());
  });
}

void TwoShot::installRoomCallbacks(rt::rtmp::ClientObject& client) {
  client.on("ask2shotResponse", [this](const Arguments& a) { answered(a); });
  client.on("reject2shotCancel", [this](const Arguments&) { chat_.writeSystem(MessageResources::MSG_2SHOT_QUIT_REFUSED); });
  // Feeds the same method as "reloadMainMemberCode" on the connection, so whichever arrives first
  // decides about the guide. A payload that is no number is dropped.
  client.on("getMainMemberCode", [this](const Arguments& a) {
    if (!a.empty() && a[0].isNumber()) mainMemberChanged(a[0].asInt());
  });
}

}  // namespace app
