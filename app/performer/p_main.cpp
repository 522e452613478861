#include "app/performer/p_main.h"

#include <algorithm>

#include "app/performer/interval_clamp.h"
#include "app/performer/performer_speak.h"
#include "app/performer/profile_picture.h"
#include "app/performer/start_of_work_notice.h"
#include "app/resource/message_level.h"
#include "app/resource/user.h"
#include "app/utils/external_logger.h"
#include "runtime/net/rtmp/room_address.h"

namespace app::performer {
namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;
using T = PerformerTexts;

const char* const MEMBER_IS_PEEP = "memberIsPeep";
// Her preview box on the performer screen, design units (the idle snapshot's source).
constexpr double kPreviewW = 640, kPreviewH = 480;

std::string text(const Arguments& a, std::size_t i) { return i < a.size() ? a[i].asString() : std::string(); }
int level(const Arguments& a, std::size_t i) {
  return i < a.size() ? static_cast<int>(a[i].asInt(MessageLevel::ALL)) : MessageLevel::ALL;
}
bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

class NoView final : public PerformerView {
 public:
  void showPerformerScreen(const PerformerScreenInfo&) override {}
  void statusChanged(BroadcastStatus) override {}
  void logoutLook(bool) override {}
  void startPanelShown(bool) override {}
  bool waitTicked() const override { return false; }
  void chatLogChanged(const ChatLog&) override {}
  void typingChanged(const std::string&) override {}
  void firstMembers() override {}
  void membersChanged(const std::vector<MemberRow>&, int, int) override {}
  void peeperCounter(long long) override {}
  void pointsChanged(long long) override {}
  void showPreview(std::shared_ptr<rt::display::FrameSource>) override {}
  void partnerVideo(std::shared_ptr<rt::display::FrameSource>) override {}
  void partnerTouch(bool) override {}
  void filterChanged(MemberFilter) override {}
  void askTwoShot(std::int64_t, const std::string&) override {}
  void askTwoShotEnd() override {}
  void closeConfirmations() override {}
  void startProfileEditor(const std::string&) override {}
  void hideProfileEditor() override {}
  void showStampCard(bool) override {}
  void hideStampCard() override {}
  void startGiri(const std::string&, const std::string&) override {}
  void endStay() override {}
};

}  // namespace

PMain::PMain(PMainServices services, PerformerStayHost host, PerformerView* view)
    : services_(std::move(services)),
      host_(std::move(host)),
      view_(view),
      publisher_(services_.devices),
      log_({.screenShown = [this] { return isPerformerScreenShown(); },
            .ownHandle = [this] { return handle_; },
            .twoShotRunning = [this] { return shotEstablished_; },
            .chatting = [this] { return status_ == BroadcastStatus::Chatting; },
            .fontSize = [this] { return fontSize_; }},
           {.logChanged = [this](const ChatLog& l) { this->view().chatLogChanged(l); },
            .typingChanged = [this](const std::string& line) { this->view().typingChanged(line); }}),
      connectionCheck_(services_.loop, CONNECTION_CHECK_MS, 0),
      keepAlive_(services_.loop, KEEP_ALIVE_RANGE.fallback * 1000, 0),
      twoShotReport_(services_.loop, TWO_SHOT_REPORT_MS, 0) {
  connectionCheck_.onTick = [this] { connectHandler(); };
  keepAlive_.onTick = [this] {
    if (isConnected()) connection_->call("updateRoom", {});
  };
  twoShotReport_.onTick = [this] {
    if (isConnected()) connection_->call("uptime2shot", {});
  };
}

PMain::~PMain() {
  *alive_ = false;
  view_ = nullptr;
  host_ = {};
  close();
}

PerformerView& PMain::view() {
  static NoView none;
  return view_ ? *view_ : none;
}

bool PMain::isPerformerScreenShown() const { return !host_.currentScreen || host_.currentScreen() == PERFORMER_SCREEN; }

void PMain::setParameter(std::string id, std::string pass, std::int64_t performerCode) {
  id_ = std::move(id);
  pass_ = std::move(pass);
  code_ = performerCode;
}

void PMain::initApplication(bool stealth) {
  gateway_ = std::make_unique<RemotingService>(services_.loop, services_.http, services_.gatewayUrl);
  stealth_ = stealth;
  phase_ = Phase::Connecting;
  std::weak_ptr<bool> alive = alive_;
  gateway::getIllegalWord(*gateway_, [this, alive](std::vector<std::string> words) {
    if (alive.lock()) illegalWords_ = std::move(words);
  });
  if (code_ <= 0) return;
  gateway::getPerformerOptionItems(*gateway_, static_cast<int>(code_), gateway::OptionList::performerIds(),
                                   [this, alive](gateway::OptionList options) {
                                     if (!alive.lock() || phase_ != Phase::Connecting) return;
                                     options_ = std::move(options);
                                     findMediaServer();
                                   });
}

std::string PMain::getOption(int item) const { return options_.getOption(item); }

void PMain::findMediaServer() {
  std::weak_ptr<bool> alive = alive_;
  gateway::getFCS(*gateway_, [this, alive](std::optional<gateway::FcsAddress> fcs) {
    if (!alive.lock() || phase_ != Phase::Connecting || !fcs || fcs->fcs.empty()) return;
    connect(fcs->fcs, fcs->suffixId);
  });
}

void PMain::connect(const std::string& server, const std::string& suffix) {
  server_ = server;
  connection_ = std::make_unique<rt::rtmp::NetConnection>(services_.loop, services_.transports);
  connection_->onStatus = [this](const rt::rtmp::NetStatus& s) { onStatus(s); };
  installConnectionCallbacks();
  // The password travels in the connect: over TLS unless the deployment allows plain RTMP.
  const std::string address = rt::rtmp::roomAddress({.role = rt::rtmp::RoomRole::Performer,
                                                     .server = server,
                                                     .suffix = suffix,
                                                     .allowPlainRtmp = services_.settings.allowPlainRtmp});
  const Value options = Value::ecmaArray({{"FCS", Value(server)},
                                          {"suffixId", Value(suffix)},
                                          {"is_smartphone", Value(true)},
                                          {"isStealth", Value(stealth_)},
                                          {"isSendMail", Value(false)}});
  auto started = connection_->connect(
      address, rt::rtmp::args(PelmResources::OWNER_CODE, 0, User::PERFORMER, id_, pass_, options));
  if (!started) ExternalLogger::warn("performer room address not usable: " + started.error().describe());
}

void PMain::onStatus(const rt::rtmp::NetStatus& status) {
  namespace st = rt::rtmp::status;
  if (status.code == st::kConnectFailed || status.code == st::kConnectRejected) {
    const Value& result = status.application()["result"];
    if (result.isString()) {
      connectionCheck_.stop();
      chatEnd(PelmResources::getFemaleErrMsg(result.text()));
    }
  }
  // A close is found by the connection check.
}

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
    if (a.size() > 1 && a[1].isNumber()) applyPoints(a[1].asInt());
  });
  client.on("updatePoint", [this](const Arguments& a) {
    if (!a.empty() && a[0].isNumber()) applyPoints(a[0].asInt());
  });
  client.on("destory2shot", [this](const Arguments&) { shotEnded(); });
  client.on("updatePeeperCount", [this](const Arguments& a) {
    if (!chatFace_ && !a.empty()) view().peeperCounter(a[0].asInt());
  });
  client.on("getout", [this](const Arguments& a) {
    if (a.size() > 2 && a[2].asInt() == PelmResources::NORMAL && logoutStatus_ != PelmResources::ADMIN_OUT)
      logoutStatus_ = PelmResources::NORMAL;
    // The screen ends at the next connection check.
    close();
  });
}

void PMain::registered(const Arguments& args) {
  if (phase_ != Phase::Connecting || args.empty()) return;
  const Value& record = args[0];
  handle_ = record["handle"].asString();
  code_ = record["code"].asInt();
  roomCode_ = record["roomCode"].asInt();
  points_ = record["point"].asInt();
  forceTwoShot_ = record["isForceTwoShot"].asBool(false);
  keepAlive_.setDelay(static_cast<rt::TimeMs>(
      clampInterval("room keep-alive", record["roomUpdateInterval"].asNumber(0), KEEP_ALIVE_RANGE) * 1000));
  members_ = MemberListAS(record["enableForceLogoutWithoutPeeping"].asBool(false));
  phase_ = Phase::Registered;

  view().showPerformerScreen({.handle = handle_,
                              .code = code_,
                              .points = points_,
                              .profilePictureUrl = profilePictureUrl(services_.settings, code_)});
  std::weak_ptr<bool> alive = alive_;
  gateway::getPerformerStatus(*gateway_, static_cast<int>(code_), [this, alive](std::optional<gateway::PerformerStatus> s) {
    if (alive.lock() && s && phase_ == Phase::Registered) view().startProfileEditor(s->character);
  });
  connectionCheck_.reset();
  connectionCheck_.start();
  setStatus(BroadcastStatus::Rest);
  view().logoutLook(false);
  view().startPanelShown(true);
  view().pointsChanged(points_);
  openRoom();
  log_.writeSystem(T::MSG_READY);
  log_.writeSystem(T::MSG_USE_MIC);
  if (room_) room_->send("sendLogHistory", rt::rtmp::args(code_));

  stream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  publisher_.prepare(quality_, micVol_);
  if (auto* camera = publisher_.camera()) view().showPreview(camera->preview());
  stream_->onStatus = [this](const rt::rtmp::NetStatus& s) {
    if (s.code == "NetStream.Publish.Start") publishStart();
  };
  stream_->publish(std::to_string(roomCode_));
  restStart();

  const std::string uploadUrl = record["idleImageUploadURL"].asString();
  if (!uploadUrl.empty() && services_.jpeg && publisher_.camera()) {
    preview_ = std::make_unique<PreviewSnapshot>(publisher_.camera()->preview(), kPreviewW, kPreviewH);
    snapshots_ = std::make_unique<ImageUpload>(
        ImageUpload::Dependencies{services_.loop, services_.http, *this, *preview_, *services_.jpeg}, uploadUrl,
        record["idleImageUploadScale"].asNumber(0),
        clampInterval("idle snapshot", record["idleImageUploadInterval"].asNumber(0), SNAPSHOT_RANGE));
  }
}

void PMain::openRoom() {
  room_ = connection_->sharedObject(std::to_string(roomCode_));
  if (!room_) {
    ExternalLogger::warn("performer room shared object not opened");
    return;
  }
  room_->connect();
  installRoomCallbacks();
}

void PMain::installRoomCallbacks() {
  auto& client = room_->client();
  client.on("writeLogin", [this](const Arguments& a) {
    log_.writeLogin(text(a, 0), text(a, 2), text(a, 3), text(a, 4), level(a, 5));
  });
  client.on("writeLogout", [this](const Arguments& a) {
    if (a.size() > 1 && a[1].asInt(-1) == roomCode_) return;
    log_.writeLogout(text(a, 0), text(a, 2), text(a, 3), level(a, 4));
  });
  client.on("write", [this](const Arguments& a) {
    const std::string h = text(a, 0);
    const bool office = contains(h, "SYSTEM") || h == "事務局" || h == "管理者" || contains(h, "エージェント");
    if (office && text(a, 2) != T::HIDDEN_SYSTEM_COLOR) log_.writeWel(h, text(a, 1), text(a, 2), level(a, 3));
  });
  client.on("writeSup", [this](const Arguments& a) { log_.writeWel(text(a, 0), text(a, 1), text(a, 2), level(a, 3)); });
  client.on("changeInputStatus", [this](const Arguments& a) {
    log_.changeInputStatus(text(a, 0), a.size() > 1 && a[1].asBool(false));
  });
  client.on("sendLogHistory", [this](const Arguments& a) {
    if (!a.empty() && room_) room_->send("getLogHistory", rt::rtmp::args(log_.historyList(), a[0]));
  });
  client.on("getLogHistory", [this](const Arguments& a) {
    if (a.size() > 1 && a[1].asInt(-1) == code_) log_.applyHistory(a[0]);
  });
  client.on("send2shotStatus", [this](const Arguments& a) {
    if (a.size() > 1 && room_) room_->send("ask2shotResponse", rt::rtmp::args(true, a[1]));
  });
  client.on("ask2shotResponse", [this](const Arguments& a) {
    if (a.size() > 1 && a[1].asInt(-1) == code_ && isConnected()) connection_->call("ask2shot", {}, true);
  });
  client.on("playMemberMov", [this](const Arguments& a) {
    if (!shotEstablished_) return;
    if (!a.empty() && a[0].asBool(false)) {
      attachMember(partnerCode_);
      view().partnerTouch(true);
    } else {
      clearMember();
    }
  });
  client.on("startInteractive2shot", [this](const Arguments& a) {
    const std::int64_t c = a.empty() ? 0 : (a[0].isString() ? std::atoll(a[0].text().c_str()) : a[0].asInt());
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
  for (const char* name : {"getSP", "changeRotate", "changeRotateI", "cancel2shotDestory", "viewRequestWindow",
                           "sendiOS", "getChatCount", "sendSP", "reject2shotCancel", "getDia", "playMemberMic",
                           "getMainMemberCode", "sendRatio"})
    client.on(name, [](const Arguments&) {});
}

void PMain::publishStart() {
  if (!room_) return;
  room_->connect();
  room_->setProperty(MEMBER_IS_PEEP, Value::object());
  if (isConnected()) connection_->call("updateMemberList", {}, roomCode_);
  // Exactly one keep-alive: a later publish start restarts it.
  keepAlive_.reset();
  keepAlive_.start();
}

void PMain::setStatus(BroadcastStatus status) {
  status_ = status;
  view().statusChanged(status);
}

void PMain::applyPoints(long long points) {
  points_ = points;
  view().pointsChanged(points);
}

// ---------------------------------------------------------------- going on air, breaks

void PMain::startPublish() {
  if (phase_ != Phase::Registered || isOnAir()) return;
  waiting_ = view().waitTicked();
  setStatus(waiting_ ? BroadcastStatus::OnAirWaiting : BroadcastStatus::OnAir);
  view().startPanelShown(false);
  view().logoutLook(true);
  std::weak_ptr<bool> alive = alive_;
  if (startNotice_) services_.http.cancel(startNotice_);
  startNotice_ = startConfigChange(services_.http, services_.settings, id_, pass_, waiting_, [this, alive] {
    if (!alive.lock()) return;
    startNotice_ = 0;
    if (isConnected()) connection_->call("changeStealth", {}, false);
  });
  log_.clearDisplay();
  log_.writeSystem(T::MSG_WORK_START);
  view().showStampCard(!workStarted_);
  workStarted_ = true;
  if (snapshots_ && !snapshots_->running()) snapshots_->start();
  restEnd();
}

void PMain::startRest() {
  if (phase_ != Phase::Registered) return;
  if (room_) room_->setProperty("ownerWrite", Value::array());
  view().startPanelShown(true);
  setStatus(BroadcastStatus::Rest);
  view().logoutLook(false);
  log_.clearDisplay();
  view().hideStampCard();
  log_.writeSystem(T::MSG_READY);
  log_.writeSystem(T::MSG_USE_MIC);
  if (isConnected()) connection_->call("changeStealth", {}, true);
  if (snapshots_) snapshots_->stop();
  restStart();
}

void PMain::restStart() {
  if (!stream_) return;
  publisher_.detach(*stream_);
  mediaOn_ = false;
}

void PMain::restEnd() {
  if (!stream_) return;
  publisher_.attach(*stream_, micOn_);
  mediaOn_ = true;
  stream_->publish(std::to_string(roomCode_));
}

// ---------------------------------------------------------------- the room

void PMain::memberListUpdated(const Arguments& args) {
  if (phase_ != Phase::Registered || args.empty()) return;
  const auto update = members_.update(args[0], args.size() > 1 ? args[1].asInt(0) : 0);
  if (update.chatting > 0 || update.peepers > 0) {
    if (!shotEstablished_) {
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
  if (update.chatting == 0 && update.peepers != 0 && !viewPeepInfo_) {
    viewPeepInfo_ = true;
    log_.writeSystem(T::MSG_PEEP_REWARD);
  }
  if (update.autoLogout) return clickLogout();
  if (update.entrySound) ExternalLogger::log("performer room: member entry sound");
}

bool PMain::speak(std::string_view typed) {
  if (phase_ != Phase::Registered) return true;
  const auto line = prepareSpeak(typed, illegalWords_);
  switch (line.kind) {
    case PreparedLine::Kind::Empty: return true;
    case PreparedLine::Kind::Forbidden:
      log_.writeSystem(T::MSG_ILLEGAL);
      if (room_) room_->send("changeInputStatus", rt::rtmp::args(handle_, false, MessageLevel::ALL));
      return true;
    case PreparedLine::Kind::TooLong: log_.writeSystem(T::MSG_TOO_LONG); return false;
    case PreparedLine::Kind::Send: break;
  }
  if (room_) room_->send("write", rt::rtmp::args(handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL));
  if (isConnected())
    connection_->call("write", {}, handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL);
  if (room_)
    room_->send("writeSup",
                rt::rtmp::args(handle_, line.text, std::string(T::OWN_COLOR), MessageLevel::ALL, T::TEXT_SIZE));
  return true;
}

void PMain::banMember(std::int64_t memberCode) {
  if (phase_ == Phase::Registered && isConnected() && members_.seen(std::to_string(memberCode)))
    connection_->call("banMember", {}, memberCode);
}

// ---------------------------------------------------------------- two-shots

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

void PMain::established(const Arguments& a) {
  if (phase_ != Phase::Registered) return;
  twoShotReport_.reset();
  twoShotReport_.start();
  shotEstablished_ = true;
  if (a.size() > 4 && a[4].isNumber()) applyPoints(a[4].asInt());
  log_.writeSystem(T::MSG_TO_2SHOT);
  interactive2shot_ = a.size() > 1 && a[1].asBool(false);
  partnerCode_ = a.size() > 2 ? a[2].asInt() : 0;
  log_.clearTyping();
  setStatus(BroadcastStatus::TwoShot);
  dia_ = std::make_unique<DiaAction>(services_.loop, services_.http, services_.settings, partnerCode_, code_);
  std::weak_ptr<bool> alive = alive_;
  const std::int64_t partner = partnerCode_;
  dia_->startDiaTimer([this, alive, partner](const std::string&) {
    if (alive.lock() && room_) room_->send("getDia", rt::rtmp::args(partner));
  });
}

void PMain::shotEnded() {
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
  if (partnerStream_) {
    partnerStream_->setMediaSink(nullptr);
    partnerStream_->close();
  }
  partnerStream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  partnerStream_->client().on("onMetaData", [](const Arguments&) {});
  partnerPlayer_.reset();
  if (services_.devices) partnerPlayer_ = services_.devices->createStreamPlayer();
  if (partnerPlayer_) partnerStream_->setMediaSink(partnerPlayer_.get());
  partnerStream_->setVolume(perOn_ ? perVol_ / 100.0 : 0);
  partnerStream_->play(std::to_string(code));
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

// ---------------------------------------------------------------- camera, microphone, sound

void PMain::changeViewMode(CamQuality level) {
  if (level == quality_) return;
  quality_ = level;
  publisher_.applyQuality(level);
  if (auto* camera = publisher_.camera()) view().showPreview(camera->preview());
  if (memberLoginState_ && stream_ && mediaOn_) stream_->attachCamera(publisher_.camera());
}

void PMain::changeCamera() {
  if (!publisher_.changeCamera(quality_)) return;
  if (auto* camera = publisher_.camera()) view().showPreview(camera->preview());
  if (memberLoginState_ && stream_ && mediaOn_) stream_->attachCamera(publisher_.camera());
}

void PMain::setMicVol(int level) {
  micVol_ = std::clamp(level, 0, 100);
  publisher_.setMicGain(micVol_);
}

void PMain::setMicOn(bool on) {
  micOn_ = on;
  if (stream_ && mediaOn_) stream_->attachAudio(on ? publisher_.microphone() : nullptr);
}

bool PMain::changeMicOn() {
  setMicOn(!micOn_);
  return micOn_;
}

void PMain::setPerVolOn(bool on) {
  perOn_ = on;
  if (partnerStream_) partnerStream_->setVolume(on ? perVol_ / 100.0 : 0);
}

bool PMain::changePerVolOn() {
  setPerVolOn(!perOn_);
  return perOn_;
}

void PMain::setVolume(int level) {
  perVol_ = std::clamp(level, 0, 100);
  if (partnerStream_ && perOn_) partnerStream_->setVolume(perVol_ / 100.0);
}

// ---------------------------------------------------------------- ends

// A "getout" closes the connection but leaves her screen: the check ends the stay, as it
// does for a lost network.
void PMain::connectHandler() {
  if (phase_ != Phase::Registered) return connectionCheck_.stop();
  if (!isConnected()) {
    connectionCheck_.stop();
    chatEnd(std::string(T::END_DISCONNECTED));
  }
}

void PMain::logout(int status) {
  if (phase_ == Phase::Ended || phase_ == Phase::Idle) return;
  logoutStatus_ = status;
  if (isConnected()) connection_->call("logout", {}, status);
  close();
  members_.clear();
  view().membersChanged({}, 0, 0);
  connectionCheck_.stop();
  log_.clearHistory();
  chatEnd(status == PelmResources::ADMIN_OUT ? std::string(T::END_ADMIN_OUT) : std::string());
}

void PMain::close() {
  keepAlive_.stop();
  twoShotReport_.stop();
  if (dia_) dia_->stopDiaTimer();
  dia_.reset();
  shotEstablished_ = false;
  if (startNotice_) services_.http.cancel(startNotice_);
  startNotice_ = 0;
  if (room_) room_->close();
  room_ = nullptr;
  if (stream_) {
    publisher_.detach(*stream_);
    stream_->close();
  }
  mediaOn_ = false;
  if (partnerStream_) {
    partnerStream_->setMediaSink(nullptr);
    partnerStream_->close();
  }
  std::unique_ptr<rt::rtmp::NetConnection> connection = std::move(connection_);
  if (connection) {
    connection->onStatus = nullptr;
    connection->close();
  }
  // This may run inside a callback of the connection or its shared object: the streams and
  // the connection go on the next turn, the streams before the connection they were made on.
  auto stream = std::shared_ptr<rt::rtmp::NetStream>(std::move(stream_));
  auto partner = std::shared_ptr<rt::rtmp::NetStream>(std::move(partnerStream_));
  auto player = std::move(partnerPlayer_);
  if (stream || partner || connection)
    services_.loop.post([stream, partner, player, c = std::shared_ptr<rt::rtmp::NetConnection>(std::move(connection))]() mutable {
      stream.reset();
      partner.reset();
      player.reset();
      c.reset();
    });
}

void PMain::chatEnd(const std::string& message) {
  if (phase_ == Phase::Ended) return;
  close();
  phase_ = Phase::Ended;
  connectionCheck_.stop();
  if (snapshots_) snapshots_->stop();
  view().showPreview(nullptr);
  view().partnerVideo(nullptr);
  view().endStay();
  // Her password is not needed after the stay.
  std::fill(pass_.begin(), pass_.end(), '\0');
  pass_.clear();
  std::string text = message;
  if (text.empty())
    text = std::string(logoutStatus_ == PelmResources::ADMIN_OUT ? T::END_ADMIN_OUT_DEFAULT : T::END_LOGGED_OUT);
  if (host_.showEndPage) host_.showEndPage(text);
}

}  // namespace app::performer
