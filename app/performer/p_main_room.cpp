// The room's callbacks and messages as her stay takes them: lines, typing, entries,
// the member list, whispers, the history exchange, her own line and the ban.
#include "app/performer/p_main.h"

#include "app/performer/room_arguments.h"
#include "app/performer/performer_speak.h"
#include "app/utils/external_logger.h"

namespace app::performer {

using rt::amf0::Value;
using rt::rtmp::Arguments;
using T = PerformerTexts;
using namespace room_arguments;

// Turns messages from two links, the connection and the room, into changes of the stay's state,
// lines in log_ and calls on the view, and sends her own lines, answers and bans back out.
// chatFace_, set by a non-empty member list outside a two-shot, and shotEstablished_ decide which
// updates reach the view and in what form. The handlers capture this, so they may fire only while
// the stay exists.
void PMain::installConnectionCallbacks() {
  auto& client = connection_->client();
  client.on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  client.on("updateMemberList", [this](const Arguments& a) { memberListUpdated(a); });
  client.on("write", [this](const Arguments& a) { log_.writeWel(text(a, 0), text(a, 1), text(a, 2), level(a, 3)); });
  client.on("whisper", [this](const Arguments& a) {
    log_.whisper(text(a, 0), text(a, 1), text(a, 2), text(a, 3), room_ ? room_->get(MEMBER_IS_PEEP) : Value());
  });
  client.on("message", [this](const Arguments& a) {
    const std::string line = text(a, 0);
    if (contains(line, T::MSG_INVITATION_CANCELLED)) view().closeConfirmations();
    log_.writeSystem(line);
  });
  client.on("ask2shot", [this](const Arguments& a) {
    if (!a.empty()) view().askTwoShot(a[0].asInt(), text(a, 1));
  });
  client.on("establish2shot", [this](const Arguments& a) { established(a); });
  client.on("uptime2shot", [this](const Arguments& a) {
    // The points stand at index 1 here but at index 0 in updatePoint. A missing or non-numeric
    // value is ignored, so the current points stay.
    if (a.size() > 1 && a[1].isNumber()) applyPoints(a[1].asInt());
  });
  client.on("updatePoint", [this](const Arguments& a) {
    if (!a.empty() && a[0].isNumber()) applyPoints(a[0].asInt());
  });
  client.on("destory2shot", [this](const Arguments&) { shotEnded(); });
  client.on("updatePeeperCount", [this](const Arguments& a) {
    // Once chatFace_ is set this count is dropped, because membersChanged then carries the number
    // of peepers.
    if (!chatFace_ && !a.empty()) view().peeperCounter(a[0].asInt());
  });
  client.on("getout", [this](const Arguments& a) {
    // An ADMIN_OUT noted earlier is kept; other values give way to NORMAL. close() runs whatever
    // the third argument holds, even when it is absent.
    if (a.size() > 2 && a[2].asInt() == PelmResources::NORMAL && logoutStatus_ != PelmResources::ADMIN_OUT)
      logoutStatus_ = PelmResources::NORMAL;
    // The screen ends at the next connection check.
    close();
  });
}

// room_ must be set before this runs, as it is dereferenced unchecked. Handlers that answer into
// the room test room_ again when their message arrives.
void PMain::installRoomCallbacks() {
  auto& client = room_->client();
  client.on("writeLogin", [this](const Arguments& a) {
    log_.writeLogin(text(a, 0), text(a, 2), text(a, 3), text(a, 4), level(a, 5));
  });
  client.on("writeLogout", [this](const Arguments& a) {
    // A logout carrying her own room code is not logged. A message too short to hold a code is
    // still written.
    if (a.size() > 1 && a[1].asInt(-1) == roomCode_) return;
    log_.writeLogout(text(a, 0), text(a, 2), text(a, 3), level(a, 4));
  });
  client.on("write", [this](const Arguments& a) {
    const std::string h = text(a, 0);
    const bool office = contains(h, "SYSTEM") || h == "事務局" || h == "管理者" || contains(h, "エージェント");
    // Only office handles are logged from here. speak() sends each line over both links and the
    // connection's write handler has no such filter, so dropping it could show one line twice.
    if (office && text(a, 2) != T::HIDDEN_SYSTEM_COLOR) log_.writeWel(h, text(a, 1), text(a, 2), level(a, 3));
  });
  client.on("writeSup", [this](const Arguments& a) { log_.writeWel(text(a, 0), text(a, 1), text(a, 2), level(a, 3)); });
  client.on("changeInputStatus", [this](const Arguments& a) {
    log_.changeInputStatus(text(a, 0), a.size() > 1 && a[1].asBool(false));
  });
  client.on("sendLogHistory", [this](const Arguments& a) {
    // The asker's code comes in as a[0] and goes back as the second argument. For asker 7 the
    // answer is (list, 7), and the getLogHistory handler applies it only where code_ is 7.
    if (!a.empty() && room_) room_->send("getLogHistory", rt::rtmp::args(log_.historyList(), a[0]));
  });
  client.on("getLogHistory", [this](const Arguments& a) {
    if (a.size() > 1 && a[1].asInt(-1) == code_) log_.applyHistory(a[0]);
  });
  client.on("send2shotStatus", [this](const Arguments& a) {
    if (a.size() > 1 && room_) room_->send("ask2shotResponse", rt::rtmp::args(true, a[1]));
  });
  client.on("ask2shotResponse", [this](const Arguments& a) {
    // Addressed like the history answer: send2shotStatus echoes the asker's code, and only the
    // client with that code_ passes the request on to the connection.
    if (a.size() > 1 && a[1].asInt(-1) == code_ && isConnected()) connection_->call("ask2shot", {}, true);
  });
  client.on("playMemberMov", [this](const Arguments& a) {
    // partnerCode_ keeps its value after a two-shot ends, so without this test a late message
    // could attach the former partner's stream.
    if (!shotEstablished_) return;
    if (!a.empty() && a[0].asBool(false)) {
      attachMember(partnerCode_);
      view().partnerTouch(true);
    } else {
      clearMember();
    }
  });
  client.on("startInteractive2shot", [this](const Arguments& a) {
    // The code may come as text or as a number: "123" and 123 both give 123. An absent argument or
    // non-numeric text gives 0.
    const std::int64_t c = a.empty() ? 0 : (a[0].isString() ? std::atoll(a[0].text().c_str()) : a[0].asInt());
    // Unless forceTwoShot_ is set, the flag must already be on and the code must be the partner's.
    // A wrong code clears the flag, after which a matching code alone no longer passes.
    if (forceTwoShot_ || (interactive2shot_ && c == partnerCode_)) {
      interactive2shot_ = true;
      view().partnerTouch(true);
    } else {
      interactive2shot_ = false;
    }
  });
  client.on("send2shotDestory", [this](const Arguments&) {
    if (shotEstablished_) view().askTwoShotEnd();
  });
  client.on("isSP", [this](const Arguments& a) {
    if (!a.empty() && room_) room_->send("sendSP", rt::rtmp::args(a[0]));
  });
  client.on("chime", [](const Arguments&) { ExternalLogger::log("performer room: chime"); });
  client.on("adminGetout", [this](const Arguments&) { logout(PelmResources::ADMIN_OUT); });
  client.on("getout", [this](const Arguments&) { close(); });
  client.on("writeGiriNew", [this](const Arguments& a) { view().startGiri(text(a, 0), text(a, 1)); });
  // These messages change nothing here. Some, such as getChatCount, getDia and sendSP, are ones
  // this controller itself sends to the room.
  for (const char* name : {"getSP", "changeRotate", "changeRotateI", "cancel2shotDestory", "viewRequestWindow",
                           "sendiOS", "getChatCount", "sendSP", "reject2shotCancel", "getDia", "playMemberMic",
                           "getMainMemberCode", "sendRatio"})
    client.on(name, [](const Arguments&) {});
}

// Feeds the list to members_ and acts on the counts it returns. With 2 chatting and 3 peepers the
// view gets (rows, 2, 3), while the room gets getChatCount with the peepers first, (3, 2). During
// a two-shot the view is told 1 and 0 whatever the counts are.
void PMain::memberListUpdated(const Arguments& args) {
  if (phase_ != Phase::Registered || args.empty()) return;
  const auto update = members_.update(args[0], args.size() > 1 ? args[1].asInt(0) : 0);
  if (update.chatting > 0 || update.peepers > 0) {
    if (!shotEstablished_) {
      // Must be tested before chatFace_ is set on the next line, or firstMembers() would not run.
      if (!chatFace_) view().firstMembers();
      chatFace_ = true;
      setStatus(BroadcastStatus::Chatting);
      view().logoutLook(false);
      view().membersChanged(members_.rows(), update.chatting, update.peepers);
      memberLoginState_ = true;
      if (room_) room_->send("getChatCount", rt::rtmp::args(update.peepers, update.chatting));
    } else {
      view().membersChanged(members_.rows(), 1, 0);
    }
    if (snapshots_ && snapshots_->running()) snapshots_->stop();
    view().hideStampCard();
    view().hideProfileEditor();
  } else {
    view().membersChanged(members_.rows(), 0, 0);
  }
  // Written once while viewPeepInfo_ stays set, and only when peepers are present with nobody
  // chatting.
  if (update.chatting == 0 && update.peepers != 0 && !viewPeepInfo_) {
    viewPeepInfo_ = true;
    log_.writeSystem(T::MSG_PEEP_REWARD);
  }
  // Comes after the view has the new list; returning here also skips the entry sound.
  if (update.autoLogout) return clickLogout();
  if (update.entrySound) ExternalLogger::log("performer room: member entry sound");
}

// Returns false only for an overlong line, which lets a caller tell it from one that was sent,
// empty or forbidden. Before registration the line is dropped and the answer is still true.
bool PMain::speak(std::string_view typed) {
  if (phase_ != Phase::Registered) return true;
  const auto line = prepareSpeak(typed, illegalWords_);
  switch (line.kind) {
    case PreparedLine::Kind::Empty: return true;
    case PreparedLine::Kind::Forbidden:
      log_.writeSystem(T::MSG_ILLEGAL);
      // A line that is sent ends its typing mark when writeWel logs it. A forbidden line is never
      // sent, so the mark has to be ended explicitly.
      if (room_) room_->send("changeInputStatus", rt::rtmp::args(handle_, false, MessageLevel::ALL));
      return true;
    case PreparedLine::Kind::TooLong: log_.writeSystem(T::MSG_TOO_LONG); return false;
    case PreparedLine::Kind::Send: break;
  }
  // Each link is checked by itself, so a missing room does not keep the line from the connection.
  // Nothing here writes to log_; the line is logged when a handler receives it.
  if (room_) room_->send("write", rt::rtmp::args(handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL));
  if (isConnected())
    connection_->call("write", {}, handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL);
  if (room_)
    room_->send("writeSup",
                rt::rtmp::args(handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL, T::TEXT_SIZE));
  return true;
}

void PMain::banMember(std::int64_t memberCode) {
  // seen() takes the code as text, hence the conversion. A code it does not know is silently
  // ignored.
  if (phase_ == Phase::Registered && isConnected() && members_.seen(std::to_string(memberCode)))
    connection_->call("banMember", {}, memberCode);
}


}  // namespace app::performer
