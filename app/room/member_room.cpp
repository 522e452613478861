/*
 * Runs one member's stay in a performer's room, from the gateway checks to the release of
 * everything it opened. The phase moves from Idle through Checking and Connecting to InRoom:
 * initConnection asks the gateway for options and status, statusDecision connects or backs out,
 * and the server's registration record opens the chat screen, the room's shared object, the
 * performer's stream and the point refresh. The chat part works on the same session record, which
 * is refilled for each entry. Ways out of a stay lead to release, and chatEnd adds the end page.
 */
#include "app/room/member_room.h"

#include <algorithm>
#include <cmath>

#include "app/resource/message_resources.h"
#include "app/resource/pelm_resources.h"
#include "app/resource/user.h"
#include "app/room/member_is_peep.h"
#include "app/room/stay_end_text.h"
#include "app/utils/external_logger.h"
#include "app/utils/native_util.h"
#include "runtime/core/debug_output.h"

namespace app {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

// Shows nothing: a stay without a chat screen still ends on the end page.
class NoView final : public MemberRoomView {
 public:
  void showChatScreen(const RoomEntryInfo&) override {}
  void showVideo(std::shared_ptr<rt::display::FrameSource>) override {}
  void videoSizeChanged(double, double) override {}
  void chatLogChanged(const ChatLog&) override {}
  void pointsChanged(long long, long long) override {}
  void peepingChanged(bool) override {}
  void twoShotChanged(TwoShotState) override {}
  void showOwnCamera(std::shared_ptr<rt::display::FrameSource>) override {}
  void showPhoneMark() override {}
  void endStay(const std::string&, int) override {}
};

// The picture is always given this width; only the other side follows from the reported sizes.
constexpr double kPictureWidth = 810;
constexpr int kWideOption = 34;
// While free minutes run down, a change to 21 stays silent and a change to 20 is written into the
// log.
constexpr std::int64_t kFreeMinutesShownFrom = 20;

}  // namespace

MemberRoom::MemberRoom(MemberRoomServices services, MemberStayHost host, MemberRoomView* screen)
    : services_(std::move(services)),
      host_(std::move(host)),
      view_(screen),
      filter_(services_.stores),
      chat_(session_, filter_,
            {.screenShown = [this] { return !host_.currentScreen || host_.currentScreen() == MEMBER_SCREEN; },
             .logChanged = [this](const ChatLog& log) { view().chatLogChanged(log); }}),
      twoShot_(session_, services_.twoShotWait, chat_, services_.stores,
               {.stateChanged = [this](TwoShotState state) { view().twoShotChanged(state); },
                .applyPoints = [this](long long points) { applyPoints(points); },
                .ownCamera = [this](std::shared_ptr<rt::display::FrameSource> preview) {
                  view().showOwnCamera(std::move(preview));
                }}),
      pointRefresh_(services_.loop, POINT_REFRESH_MS, 0),
      entryLimit_(services_.loop, ENTRY_LIMIT_MS, 1) {
  pointRefresh_.onTick = [this] {
    // The count rises with each timed request and applyPoints sets it back to 0. Once
    // SILENT_REFRESHES requests in a row have brought no balance, the next tick ends the stay
    // instead of asking again.
    if (unansweredRefreshes_ >= SILENT_REFRESHES) {
      ExternalLogger::warn("the room answered none of the last point refreshes; the stay ends");
      return chatEnd();
    }
    ++unansweredRefreshes_;
    session_.call("reloadPoint", rt::rtmp::args(session_.performerCode, session_.code));
  };
  entryLimit_.onTick = [this] { entryFailed("no registration within the entry's time limit"); };
}

// With the view and the host functions cleared first, the calls release makes on them reach the
// silent view or are skipped.
MemberRoom::~MemberRoom() {
  *alive_ = false;
  // Nobody is told of this end: the owners are going away too.
  view_ = nullptr;
  host_ = {};
  // Not inside a callback of the connection: it goes now, before the loop it was made on.
  release(false);
}

// Looks the screen up at each call and never yields null, so callers need no check and a cleared
// view_ takes effect at once.
MemberRoomView& MemberRoom::view() {
  static NoView none;
  return view_ ? *view_ : none;
}

// Starts an entry, first releasing whatever stay is still running. The gateway is asked for the
// options and, only once they are there, for the status; one time limit spans both requests, the
// connect and the wait for the registration record.
void MemberRoom::initConnection(int performerCode, bool peeping) {
  release();
  ++entry_;
  // Assigned in place rather than replaced by a new object, because the chat part holds a
  // reference to this one.
  session_ = RoomSession{};
  session_.performerCode = performerCode;
  session_.peeping = peeping;
  pendingStatus_ = 0;
  NativeUtil::showLoadingDialog(true);
  connection_ = std::make_unique<rt::rtmp::NetConnection>(services_.loop, services_.transports);
  connection_->onStatus = [this](const rt::rtmp::NetStatus& s) { onStatus(s); };
  session_.connection = connection_.get();
  // The matching keepAwake(false) is in release, which calls it only when the phase is not Idle;
  // the phase set below makes the pair complete.
  if (host_.keepAwake) host_.keepAwake(true);
  filter_.clearFilterItems();
  installConnectionCallbacks();
  phase_ = Phase::Checking;
  if (performerCode <= 0) return;
  entryLimit_.reset();
  entryLimit_.start();
  std::weak_ptr<bool> alive = alive_;
  // Remembers which entry asked. If the number is 2 here, a release makes it 3, and a late answer
  // finds that 2 no longer matches and is dropped. The lifetime check comes first in the test,
  // since reading entry_ needs a living object.
  const unsigned entry = entry_;
  // Answers of this entry only, while it checks.
  auto current = [this, alive, entry] { return alive.lock() && entry == entry_ && phase_ == Phase::Checking; };
  auto failed = [this, current](std::string_view why) {
    if (current()) entryFailed(why);
  };
  gateway::getPerformerOptionItems(
      services_.gateway, performerCode, gateway::OptionList::memberIds(),
      [this, current, failed, performerCode](gateway::OptionList options) {
        if (!current()) return;
        options_ = std::move(options);
        gateway::getPerformerStatus(
            services_.gateway, performerCode,
            [this, current](std::optional<gateway::PerformerStatus> status) {
              if (current()) statusDecision(std::move(status));
            },
            [failed](const Value& fault) {
              rt::debugOut("getPerformerStatusErr=" + fault["description"].asString());
              failed("the performer's status was refused");
            },
            failed);
      },
      [failed](const Value&) { failed("the performer's options were refused"); }, failed);
}

// What the member sees depends on how far he got. While checking, he stays on the page and gets an
// alert; while connecting, the stay ends on the end page with the refusal text for "ng". In the
// other phases only the log line is written.
void MemberRoom::entryFailed(std::string_view why) {
  ExternalLogger::warn("room entry failed: " + std::string(why));
  if (phase_ == Phase::Checking) {
    NativeUtil::finishLoadingDialog();
    release();
    NativeUtil::showSimpleAlert(MessageResources::ALERT_TITLE, MessageResources::MSG_COMMUNICATION_FAILED);
    return;
  }
  if (phase_ == Phase::Connecting) chatEnd(refusalEndText("ng"));
}

// Turns the performer's state into entering or an alert. An absent status ends the entry without a
// message.
void MemberRoom::statusDecision(std::optional<gateway::PerformerStatus> status) {
  NativeUtil::finishLoadingDialog();
  if (!status) {
    release();
    return;
  }
  performerHandle_ = status->performerHandle;
  server_.update(Value::object({{"fcs", Value(status->fcs)},
                                {"useDomain", Value(status->useDomain)},
                                {"domain", Value(status->domain)},
                                {"suffixId", Value(status->suffixId)},
                                {"useSSL", Value(status->useSSL)}}));
  std::string_view alert;
  bool enter = false;
  switch (status->status) {
    case User::IDLE:
      // An idle performer can be entered only for chatting: peeping needs a party that is already
      // running.
      enter = !session_.peeping;
      if (!enter) alert = MessageResources::MSG_CANT_PEEPING_LOGIN;
      break;
    case User::CHAT: enter = true; break;
    case User::OFFLINE: alert = MessageResources::MSG_ALREADY_OFFLINE; break;
    case User::SHOT: alert = MessageResources::MSG_ALREADY_2SHOT; break;
    // An unknown state neither enters nor alerts; the entry is released and the page reloaded, as
    // after a refusal.
    default: break;
  }
  if (enter) return connect();
  if (!alert.empty()) NativeUtil::showSimpleAlert(MessageResources::ALERT_TITLE, alert);
  release();
  if (host_.reloadPage) host_.reloadPage();
}

void MemberRoom::connect() {
  const auto login = services_.savedLogin.loadAuthenticationData();
  const std::string address = server_.address(services_.allowPlainRtmp);
  // Set before the connect starts, because registered ignores a record in any other phase and
  // onStatus uses the phase to tell a failed entry from the end of a stay.
  phase_ = Phase::Connecting;
  const Value options = Value::object({{"peeping", Value(session_.peeping)},
                                       {"FCS", Value(server_.server())},
                                       {"suffixId", Value(server_.suffix())},
                                       {"is_smartphone", Value(true)},
                                       {"hascamera", Value(true)}});
  // The server reads these by position, so their order is fixed. Without a saved login the id and
  // password go out as empty texts.
  auto started = connection_->connect(address, rt::rtmp::args(PelmResources::OWNER_CODE, session_.performerCode,
                                                                User::MEMBER, login ? login->id() : std::string(),
                                                                login ? login->pass() : std::string(), options));
  if (!started) {
    ExternalLogger::warn("room address not usable: " + started.error().describe());
    release();
  }
}

void MemberRoom::onStatus(const rt::rtmp::NetStatus& status) {
  namespace st = rt::rtmp::status;
  if (status.code == st::kConnectFailed || status.code == st::kConnectRejected) {
    NativeUtil::finishLoadingDialog();
    // A refusal may carry a result text of its own, which chooses the end text. Without one, a
    // failure before the room counts as a failed entry and a failure inside it as a normal end.
    const Value& result = status.application()["result"];
    if (result.isString()) return chatEnd(refusalEndText(result.text()));
    if (phase_ != Phase::InRoom) return entryFailed("the connect failed: " + status.description);
    return chatEnd();
  }
  if (status.code == st::kConnectClosed) {
    // A close in the room leads to the end page only while the chat screen is current. With
    // another screen in front the stay is released quietly, without pulling the member away from
    // it.
    if (phase_ == Phase::InRoom && (!host_.currentScreen || host_.currentScreen() == MEMBER_SCREEN)) return chatEnd();
    if (phase_ == Phase::Connecting) return entryFailed("the connection closed before the registration");
    NativeUtil::finishLoadingDialog();
    release();
  }
}

// The callbacks belong to the client of one connection, so they are installed anew for each entry,
// before the connect.
void MemberRoom::installConnectionCallbacks() {
  auto& client = connection_->client();
  client.on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  chat_.installConnectionCallbacks(client);
  twoShot_.installConnectionCallbacks(client);
  client.on("getout", [this](const Arguments& a) {
    // Must be set before chatEnd, which reads it to choose the end text; a message without a third
    // value counts as status 0.
    pendingStatus_ = a.size() > 2 ? static_cast<int>(a[2].asInt(0)) : 0;
    chatEnd();
  });
  client.on("updatePoint", [this](const Arguments& a) {
    if (!a.empty() && a[0].isNumber()) applyPoints(a[0].asInt());
  });
  client.on("updatePointFreeTime", [this](const Arguments& a) {
    if (a.size() < 2 || !a[0].isNumber() || !a[1].isNumber()) return;
    // The minutes go first, since applyPoints then draws points and minutes together.
    freeMinutesChanged(a[1].asInt(), false);
    applyPoints(a[0].asInt());
  });
  client.on("changePeepingToChat", [this](const Arguments& a) { joinedParty(a); });
  client.on("updatePeeperCount", [](const Arguments&) {});
}

// Moves the stay into the room with the values of the server's record. A record that arrives in
// any phase but Connecting, a second one for instance, is ignored, and one that is no object fails
// the entry. The time limit is stopped only once the record is accepted.
void MemberRoom::registered(const Arguments& args) {
  if (phase_ != Phase::Connecting) return;
  if (args.empty() || !args[0].hasProperties()) return entryFailed("a registration record that is no object");
  entryLimit_.stop();
  const Value& record = args[0];
  session_.handle = record["handle"].asString();
  session_.code = static_cast<int>(record["code"].asInt());
  session_.roomCode = static_cast<int>(record["roomCode"].asInt());
  session_.peepingLogin = record["isPeepingLogin"].asBool(false);
  points_ = record["point"].asInt();
  freeMinutes_ = record["freeTime"].asInt();
  chipInfo_ = ChipInfo::fromRecord(record);
  chat_.clearLog();
  twoShot_.reset();
  phase_ = Phase::InRoom;
  peepRegistered_ = false;

  if (host_.setWebViewVisible) host_.setWebViewVisible(false);
  // The screen is brought up before any line is written: the chat writer drops lines while another
  // screen is current, and the free-minutes notice below would be lost.
  if (host_.showScreen) host_.showScreen(MEMBER_SCREEN);
  view().twoShotChanged(TwoShotState::Party);
  view().showChatScreen({.performerName = performerHandle_,
                         .loginCode = record["loginCode"].asString(),
                         .widePicture = options_.getOption(kWideOption) == "w",
                         .peeping = session_.peepingLogin,
                         .points = points_,
                         .freeMinutes = freeMinutes_});
  view().pointsChanged(points_, freeMinutes_);
  if (freeMinutes_ > 0) chat_.writeSystem(MessageResources::freeMinutesLine(freeMinutes_));
  joinRoom();
  // joinRoom may have ended the stay because the shared object did not open. The connection is
  // gone then, and playPerformer would dereference a null pointer.
  if (phase_ != Phase::InRoom) return;
  playPerformer();
  pointManage_ = std::make_unique<PointManage>(services_.gateway, session_.code, session_.performerCode, points_);
  // The member side checks typed lines against the service's forbidden words too.
  std::weak_ptr<bool> alive = alive_;
  // Only this object's lifetime is checked, not the entry: the request names no performer, so a
  // late list suits a following stay too. Until it arrives, lines are checked against the list
  // received earlier, or against none.
  gateway::getIllegalWord(services_.gateway, [this, alive](std::vector<std::string> words) {
    if (alive.lock()) chat_.setIllegalWords(std::move(words));
  });
  unansweredRefreshes_ = 0;
  pointRefresh_.reset();
  pointRefresh_.start();
}

void MemberRoom::joinRoom() {
  session_.room = connection_->sharedObject(std::to_string(session_.roomCode));
  if (!session_.room) {
    ExternalLogger::warn("room shared object not opened");
    return chatEnd();
  }
  // Set before the connect so that the first sync cannot be missed.
  session_.room->onSync = [this](const std::vector<rt::rtmp::SyncChange>&) { firstSync(); };
  session_.room->connect();
  session_.call("updateMemberList", rt::rtmp::args(session_.roomCode));
  installRoomCallbacks();
  // These requests go to the whole room and carry the member's code; the handlers for "sendSP" and
  // "getLogHistory" accept only messages that bear it.
  session_.send("getSP", rt::rtmp::args(session_.code));
  session_.send("sendiOS", rt::rtmp::args(session_.code));
  session_.send("sendLogHistory", rt::rtmp::args(session_.code));
}

// Runs at every sync, but the flag lets only the first of a stay through; otherwise later syncs
// would each take another sequence number. If the slot's "no" is 4 and the member's code 812, the
// slot then holds 5 under "no" and "812_no", and his peeping flag under "812".
void MemberRoom::firstSync() {
  if (peepRegistered_ || !session_.room) return;
  peepRegistered_ = true;
  session_.room->setProperty(MEMBER_IS_PEEP,
                             registerInMemberIsPeep(session_.room->get(MEMBER_IS_PEEP), session_.code, session_.peeping));
  session_.send("viewRequestWindow", rt::rtmp::args(session_.code));
}

void MemberRoom::installRoomCallbacks() {
  auto& client = session_.room->client();
  chat_.installRoomCallbacks(client);
  twoShot_.installRoomCallbacks(client);
  // A room-wide "getout" carries no member code: it ends every member's stay.
  client.on("getout", [this](const Arguments& a) {
    pendingStatus_ = a.size() > 2 ? static_cast<int>(a[2].asInt(0)) : 0;
    chatEnd();
  });
  client.on("adminGetout", [this](const Arguments&) {
    // The server closes the connection after this; that close ends the stay.
    session_.call("logout", rt::rtmp::args(PelmResources::ADMIN_OUT));
  });
  client.on("sendSP", [this](const Arguments& a) {
    if (!a.empty() && a[0].asInt(-1) == session_.code) view().showPhoneMark();
  });
  client.on("sendRatio", [this](const Arguments& a) { sizeOfPicture(a); });
  // Room messages meant for the performer or other members.
  for (const char* name : {"getSP", "sendiOS", "sendLogHistory", "viewRequestWindow", "isSP", "changeInputStatus",
                           "send2shotStatus", "send2shotDestory", "startInteractive2shot", "playMemberMov",
                           "playMemberMic", "changeRotate", "changeRotateI", "getChatCount", "chime", "writeGiriNew",
                           "cancel2shotDestory"})
    client.on(name, [](const Arguments&) {});
}

// The second size passed on is 810 times first divided by second: 640 and 480 give 1080, 480 and
// 640 give 607.5. The division is tested for a finite result because two positive numbers can
// still overflow. The video is taken off the screen while the size changes and put back
// afterwards.
void MemberRoom::sizeOfPicture(const Arguments& a) {
  if (a.size() < 4 || !a[3].asBool(false)) return;
  const double first = a[1].asNumber(0), second = a[2].asNumber(0);
  // Another room client sent it: a picture only from two positive sizes.
  if (!(first > 0 && second > 0 && std::isfinite(first / second))) return;
  view().showVideo(nullptr);
  view().videoSizeChanged(kPictureWidth, kPictureWidth * first / second);
  view().showVideo(player_);
}

void MemberRoom::playPerformer() {
  stream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  stream_->client().on("onMetaData", [](const Arguments&) {});
  if (services_.createPlayer) player_ = services_.createPlayer();
  // The level outlives a stay, so a new stream starts at the volume last chosen: 70 becomes 0.7.
  stream_->setVolume(perVol_ / 100.0);
  play_ = std::make_unique<PerformerStreamPlay>(services_.loop, session_, *stream_, player_.get());
  view().showVideo(player_);
}

// Out-of-range levels are clamped, 130 to 100 for example. With no stream the level is only
// remembered, and playPerformer applies it later.
void MemberRoom::setVolume(int level) {
  perVol_ = std::clamp(level, 0, 100);
  if (!stream_) return;
  stream_->setVolume(perVol_ / 100.0);
  ExternalLogger::log("performer volume " + std::to_string(perVol_) + " on her stream");
}

OwnDevices MemberRoom::ownDevices() const {
  return {.micOn = twoShot_.micOn(),
          .micVolume = twoShot_.micVolume(),
          .cameraOn = twoShot_.cameraOn(),
          .performerVolume = perVol_};
}

// Every balance from the server passes here. Any of them, asked for or not, shows that the room
// still answers and clears the count of silent refreshes.
void MemberRoom::applyPoints(long long points, bool suggest) {
  unansweredRefreshes_ = 0;
  // Kept before it is overwritten, since the purchase check compares the new balance with the
  // previous one.
  const long long old = points_;
  points_ = points;
  if (pointManage_) {
    pointManage_->setPoints(points);
    // With suggestOnlyWithOneClick set, the suggestion also needs getQuick to be true. A threshold
    // of 0 or less means there is nothing to suggest.
    if (suggest && (!services_.suggestOnlyWithOneClick || pointManage_->getQuick())) {
      if (const long long threshold = pointManage_->checkSuggestPurchase(points, old); threshold > 0) {
        chat_.writeSystem(MessageResources::limitPointLine(threshold));
        view().showLimitPoint(threshold);
      }
    }
  }
  view().pointsChanged(points_, freeMinutes_);
}

// Presents are numbered 1 to 3 and stored at 0 to 2. One whose amount reads as 0 is not on offer,
// so nothing is sent for it.
void MemberRoom::transChipPoint(int present) {
  if (phase_ != Phase::InRoom || present < 1 || present > 3) return;
  const auto i = static_cast<std::size_t>(present - 1);
  if (chipInfo_.chipPoint[i] <= 0) return;
  // No local echo: the balance falls when the room answers with it.
  session_.call("transChipPoint", rt::rtmp::args(session_.performerCode, session_.code, chipInfo_.chipPoint[i],
                                                 chipInfo_.chipMessage[i]));
}

void MemberRoom::reloadPoint() {
  // Not counted among the unanswered refreshes, so repeated requests by the member cannot end the
  // stay; only the timer's requests count.
  if (phase_ == Phase::InRoom) session_.call("reloadPoint", rt::rtmp::args(session_.performerCode, session_.code));
}

// The performer comes first, then the other speakers in the order of the log, each once. With
// performer P and lines from A, SYSTEM, B and A, the list is P, A, B. Blocked handles are already
// gone through the filter, and whispers are recognised by the mark in their handle.
std::vector<std::string> MemberRoom::createReportTargetList() const {
  std::vector<std::string> targets{performerHandle_};
  for (const auto& entry : filter_.execute(chat_.log())) {
    const std::string& handle = entry.handle;
    if (handle == session_.handle || handle == "SYSTEM" || handle.find("(非公開)") != std::string::npos) continue;
    if (std::find(targets.begin(), targets.end(), handle) == targets.end()) targets.push_back(handle);
  }
  return targets;
}

void MemberRoom::doReport() {
  if (phase_ != Phase::InRoom) return;
  // The report must leave before stopView, which closes the connection it travels on.
  session_.call(REPORT_CALL, rt::rtmp::args(session_.performerCode, session_.code, "performer", performerHandle_));
  stopView();
}

// Unlike a report on the performer, this one lets the stay go on; the reported member's lines
// disappear from the log instead.
void MemberRoom::doReportMember(std::string_view handle) {
  if (phase_ != Phase::InRoom) return;
  session_.call(REPORT_CALL, rt::rtmp::args(session_.performerCode, session_.code, "member", std::string(handle)));
  chat_.blockHandle(handle);
}

void MemberRoom::freeMinutesChanged(long long minutes, bool always) {
  // Compared before the new value is stored. A repeated 20 therefore writes nothing, and 0 is
  // never announced, not even with always set.
  const bool changed = minutes != freeMinutes_;
  freeMinutes_ = minutes;
  if (minutes > 0 && (always || (changed && minutes <= kFreeMinutesShownFrom)))
    chat_.writeSystem(MessageResources::freeMinutesLine(minutes));
}

// The peeper becomes a chatting member on the same connection. The new balance is applied without
// a purchase suggestion, and the free minutes are announced whatever their number.
void MemberRoom::joinedParty(const Arguments& a) {
  if (a.empty() || phase_ != Phase::InRoom) return;
  session_.peeping = false;
  session_.peepingLogin = false;
  freeMinutesChanged(a[0]["freeTime"].asInt(), true);
  applyPoints(a[0]["point"].asInt(), false);
  // The one refresh timer of the stay starts over.
  pointRefresh_.reset();
  pointRefresh_.start();
  view().peepingChanged(false);
  chat_.writeSystem(MessageResources::MSG_PEEP_TO_CHAT);
  if (session_.room && session_.room->has(MEMBER_IS_PEEP) && session_.room->get(MEMBER_IS_PEEP).hasProperties()) {
    // Changes only his flag inside the slot's stored object, leaving the sequence numbers as they
    // are. Since this bypasses setProperty, setDirty has to mark the slot for sending; the has
    // test above makes the result of find usable.
    session_.room->data().find(MEMBER_IS_PEEP)->set(std::to_string(session_.code), Value(false));
    session_.room->setDirty(MEMBER_IS_PEEP);
  }
}

void MemberRoom::stopView() {
  if (phase_ == Phase::Idle) return;
  // The logout goes out while the connection is open, as chatEnd closes it.
  if (session_.open()) session_.call("logout", rt::rtmp::args(PelmResources::NORMAL));
  chatEnd();
}

void MemberRoom::cancelTwoShot() {
  twoShot_.cancel2shot();
  view().twoShotChanged(TwoShotState::Party);
}

// Ends the stay and shows why. The Idle check makes a second end harmless, such as a close that
// follows a "getout". An explicit message takes precedence over the text for the pending status.
// Everything is released before the screens are told, so they never act on a running stay.
void MemberRoom::chatEnd(const std::string& message) {
  if (phase_ == Phase::Idle) return;
  const int status = pendingStatus_;
  const std::string text = message.empty() ? stayEndText(status) : message;
  release();
  rt::debugOut("stay released: camera, microphone, streams and the room's connection");
  pendingStatus_ = 0;
  session_.peeping = false;
  view().endStay(text, status);
  // The end page lies under the pages, which an entry refused before the room still shows.
  if (host_.setWebViewVisible) host_.setWebViewVisible(false);
  if (host_.showEndPage) host_.showEndPage(text, status);
}

// Also runs when nothing is open, as before a first entry, so each step copes with absent parts.
// Raising entry_ makes gateway answers still on their way stale.
void MemberRoom::release(bool onNextTurn) {
  ++entry_;
  pointRefresh_.stop();
  entryLimit_.stop();
  // Logged before the two-shot part is released, because publishing() is asked here for what is
  // about to be closed.
  if (stream_ || connection_ || twoShot_.publishing())
    ExternalLogger::log(std::string("stay released: performer stream ") + (stream_ ? "closed" : "none") +
                        ", own stream " + (twoShot_.publishing() ? "closed, camera and microphone detached" : "none") +
                        ", connection " + (connection_ ? "closed" : "none"));
  twoShot_.release();
  // Read before the phase is overwritten; it keeps keepAwake(false) and the log summary to entries
  // that had really begun.
  const bool stayed = phase_ != Phase::Idle;
  if (host_.keepAwake && stayed) host_.keepAwake(false);
  phase_ = Phase::Idle;
  // Built on the stream and the player, so it goes before either of them.
  play_.reset();
  if (stream_) stream_->close();
  if (player_) {
    // The view lets go of the player before this object does.
    view().showVideo(nullptr);
    const auto c = player_->counts();
    rt::debugOut("played stream at stay end: " + std::to_string(c.videoFramesReceived) + " pictures received, " +
                 std::to_string(c.videoFrames) + " decoded, " + std::to_string(c.picturesShown) + " shown, " +
                 std::to_string(c.picturesDropped) + " dropped, decoder queue at most " +
                 std::to_string(c.longestDecodeQueue));
  }
  if (stayed) {
    const auto w = chat_.written();
    rt::debugOut("chat log at stay end: " + std::to_string(w.lines) + " lines written, " +
                 std::to_string(w.publicLines) + " of them the room's public lines");
  }
  if (session_.room) session_.room->close();
  // Moving both into locals leaves the members null, so code called during the close finds no
  // connection to use.
  std::unique_ptr<rt::rtmp::NetStream> stream = std::move(stream_);
  std::unique_ptr<rt::rtmp::NetConnection> connection = std::move(connection_);
  if (connection) {
    // Detached first, so that the status caused by this close does not come back into onStatus as
    // the end of a stay.
    connection->onStatus = nullptr;
    connection->close();
  }
  session_.connection = nullptr;
  session_.room = nullptr;
  player_.reset();
  pointManage_.reset();
  // This may run inside a callback of the connection or its shared object: both go on the
  // next turn, the stream before the connection it was made on.
  if (onNextTurn && (stream || connection))
    services_.loop.post([s = std::shared_ptr<rt::rtmp::NetStream>(std::move(stream)),
                         c = std::shared_ptr<rt::rtmp::NetConnection>(std::move(connection))]() mutable {
      s.reset();
      c.reset();
    });
  // After a post the pointer is already empty and this does nothing. Otherwise it is needed,
  // because locals are destroyed in reverse order and the connection would go first.
  stream.reset();  // before the connection it was made on
}

}  // namespace app
