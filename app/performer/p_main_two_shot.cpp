// Her two-shots: the answer to a request, the running two-shot with its minute report and
// diamonds, the partner's picture behind the privacy filter, the way back to the party.
#include "app/performer/p_main.h"

namespace app::performer {

using rt::rtmp::Arguments;
using T = PerformerTexts;

// Carries a two-shot from the answer to a request through to the return to the party. The
// answering methods only send; the state changes when the connection's messages run established()
// and shotEnded(). established() stores partnerCode_, which the room's playMemberMov handler later
// passes to attachMember() to play the partner's stream.
void PMain::accept2shot(std::int64_t memberCode) {
  if (isConnected()) connection_->call("accept2shot", {}, memberCode, false);
}

void PMain::reject2shot(std::int64_t memberCode) {
  if (isConnected()) connection_->call("reject2shot", {}, memberCode);
}

void PMain::destory2shot() {
  if (isConnected()) connection_->call("destory2shot", {});
}

void PMain::reject2shotCancel() {
  if (room_) room_->send("reject2shotCancel", {});
}

// Reads the interactive flag from index 1, the partner's code from 2 and the points from 4. A
// missing flag counts as false and a missing partner as 0.
void PMain::established(const Arguments& a) {
  if (phase_ != Phase::Registered) return;
  twoShotReport_.reset();
  twoShotReport_.start();
  shotEstablished_ = true;
  if (a.size() > 4 && a[4].isNumber()) applyPoints(a[4].asInt());
  log_.writeSystem(T::MSG_TO_2SHOT);
  interactive2shot_ = a.size() > 1 && a[1].asBool(false);
  partnerCode_ = a.size() > 2 ? a[2].asInt() : 0;
  // Typing marks otherwise go only when that handle writes or stops typing, so marks from the
  // party could linger into the two-shot.
  log_.clearTyping();
  setStatus(BroadcastStatus::TwoShot);
  dia_ = std::make_unique<DiaAction>(services_.loop, services_.http, services_.settings, partnerCode_, code_);
  std::weak_ptr<bool> alive = alive_;
  const std::int64_t partner = partnerCode_;
  // The timer may fire after the stay is gone, so alive is tested before room_ is touched through
  // this. The partner is copied so that the request keeps this two-shot's code.
  dia_->startDiaTimer([this, alive, partner](const std::string&) {
    if (alive.lock() && room_) room_->send("getDia", rt::rtmp::args(partner));
  });
}

void PMain::shotEnded() {
  // A repeated end message stops here and does not write the party line twice.
  if (!shotEstablished_) return;
  shotEstablished_ = false;
  twoShotReport_.stop();
  setStatus(BroadcastStatus::Chatting);
  clearMember();
  view().partnerTouch(false);
  log_.writeSystem(T::MSG_TO_PARTY);
  if (dia_) dia_->stopDiaTimer();
  dia_.reset();
}

void PMain::attachMember(std::int64_t code) {
  if (!connection_) return;
  // The stream holds a raw pointer to the player, so it is detached and closed before
  // partnerPlayer_ is released below.
  if (partnerStream_) {
    partnerStream_->setMediaSink(nullptr);
    partnerStream_->close();
  }
  partnerStream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  partnerStream_->client().on("onMetaData", [](const Arguments&) {});
  partnerPlayer_.reset();
  if (services_.devices) partnerPlayer_ = services_.devices->createStreamPlayer();
  if (partnerPlayer_) partnerStream_->setMediaSink(partnerPlayer_.get());
  // Scales 0-100 to 0-1: 80 gives 0.8. Dividing by the integer 100 would give 0 for every level
  // below 100.
  partnerStream_->setVolume(perOn_ ? perVol_ / 100.0 : 0);
  partnerStream_->play(std::to_string(code));
  // The filter is sent before the picture, so the video does not appear under an outdated one.
  view().filterChanged(filter_);
  view().partnerVideo(partnerPlayer_);
}

void PMain::clearMember() { view().partnerVideo(nullptr); }

void PMain::changeMemberFilter(MemberFilter state) {
  filter_ = state;
  view().filterChanged(state);
}

void PMain::changeMemberFilterRotate() {
  changeMemberFilter(filter_ == MemberFilter::VIEW    ? MemberFilter::ALPHA
                     : filter_ == MemberFilter::ALPHA ? MemberFilter::NO
                                                      : MemberFilter::VIEW);
}


}  // namespace app::performer
