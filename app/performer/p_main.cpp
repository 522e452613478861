/*
 * Carries a performer's stay through its phases: the gateway supplies her options and then the
 * media server's address, the connect leads to registration, and registration opens the room and
 * publishes a stream without media. From there startPublish() and startRest() put camera and
 * microphone on that stream and take them off. phase_ is the shared gate against which late
 * answers and repeated ends are checked. Failures and logouts meet in chatEnd(), which has close()
 * release the network objects before it marks the stay Ended. setParameter() must come before
 * initApplication(), which reads the code it stores.
 */
#include "app/performer/p_main.h"

#include <algorithm>

#include "app/performer/interval_clamp.h"
#include "app/performer/room_arguments.h"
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

// Her preview box on the performer screen, design units (the idle snapshot's source).
constexpr double kPreviewW = 640, kPreviewH = 480;

// Takes the calls while no screen is attached, so the stay's methods can use view() without a null
// check. waitTicked() answers false, which makes startPublish() choose OnAir and not OnAirWaiting.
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
  void startProfileEditor(const std::string&, const std::string&, const std::string&) override {}
  void hideProfileEditor() override {}
  void showStampCard(bool) override {}
  void hideStampCard() override {}
  void startGiri(const std::string&, const std::string&) override {}
  void endStay() override {}
};

}  // namespace

// The timers are only created here and started later. The log's callbacks read the stay's fields
// when called, not now, and write this->view() because the constructor's parameter hides the
// method of that name.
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
      twoShotReport_(services_.loop, TWO_SHOT_REPORT_MS, 0),
      entryLimit_(services_.loop, ENTRY_LIMIT_MS, 1) {
  connectionCheck_.onTick = [this] { connectHandler(); };
  entryLimit_.onTick = [this] { entryFailed("no registration within the entry's time limit"); };
  // The timer can still tick between a lost connection and the check that ends the stay, so each
  // tick looks at the connection first.
  keepAlive_.onTick = [this] {
    if (isConnected()) connection_->call("updateRoom", {});
  };
  twoShotReport_.onTick = [this] {
    if (isConnected()) connection_->call("uptime2shot", {});
  };
}

// View and host are taken away before close(), so that nothing it sets off can reach a screen or
// application object that is itself going. The streams and the connection are dropped at once,
// since a task posted to the loop might not run any more.
PMain::~PMain() {
  *alive_ = false;
  view_ = nullptr;
  host_ = {};
  close(true);
}

PerformerView& PMain::view() {
  static NoView none;
  return view_ ? *view_ : none;
}

// A host that gives no currentScreen function counts as showing the performer screen.
bool PMain::isPerformerScreenShown() const { return !host_.currentScreen || host_.currentScreen() == PERFORMER_SCREEN; }

void PMain::setParameter(std::string id, std::string pass, std::int64_t performerCode) {
  id_ = std::move(id);
  pass_ = std::move(pass);
  code_ = performerCode;
}

// Sends two independent requests: the word list, accepted in whatever phase it arrives, and her
// options, whose answer leads on to findMediaServer(). The callbacks hold alive_ weakly, so an
// answer that comes after this object has gone is dropped; those for the options also need the
// phase to be Connecting still.
void PMain::initApplication(bool stealth) {
  gateway_ = std::make_unique<RemotingService>(services_.loop, services_.http, services_.gatewayUrl);
  stealth_ = stealth;
  phase_ = Phase::Connecting;
  std::weak_ptr<bool> alive = alive_;
  gateway::getIllegalWord(*gateway_, [this, alive](std::vector<std::string> words) {
    if (alive.lock()) illegalWords_ = std::move(words);
  });
  if (code_ <= 0) return;
  entryLimit_.reset();
  entryLimit_.start();
  auto failed = [this, alive](std::string_view why) {
    if (alive.lock() && phase_ == Phase::Connecting) entryFailed(why);
  };
  gateway::getPerformerOptionItems(
      *gateway_, static_cast<int>(code_), gateway::OptionList::performerIds(),
      [this, alive](gateway::OptionList options) {
        if (!alive.lock() || phase_ != Phase::Connecting) return;
        options_ = std::move(options);
        findMediaServer();
      },
      [failed](const Value&) { failed("her options were refused"); },
      [failed](std::string_view why) { failed("her options: " + std::string(why)); });
}

std::string PMain::getOption(int item) const { return options_.getOption(item); }

void PMain::findMediaServer() {
  std::weak_ptr<bool> alive = alive_;
  gateway::getFCS(
      *gateway_,
      [this, alive](std::optional<gateway::FcsAddress> fcs) {
        if (!alive.lock() || phase_ != Phase::Connecting) return;
        if (!fcs || fcs->fcs.empty()) return entryFailed("no media server in the answer");
        connect(fcs->fcs, fcs->suffixId);
      },
      [this, alive](const Value&) {
        if (alive.lock() && phase_ == Phase::Connecting) entryFailed("the media server's address was refused");
      },
      [this, alive](std::string_view why) {
        if (alive.lock() && phase_ == Phase::Connecting) entryFailed("no media server: " + std::string(why));
      });
}

// The status handler and the callbacks are installed before connect() is called, so that no early
// answer is missed. An unusable address fails here at once; later failures come back through
// onStatus().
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
  if (!started) entryFailed("room address not usable: " + started.error().describe());
}

// A refusal with a text result ends the stay even after registration, and that result selects the
// message she sees. Without one, the failure matters only while Connecting.
void PMain::onStatus(const rt::rtmp::NetStatus& status) {
  namespace st = rt::rtmp::status;
  if (status.code == st::kConnectFailed || status.code == st::kConnectRejected) {
    const Value& result = status.application()["result"];
    if (result.isString()) {
      connectionCheck_.stop();
      ExternalLogger::warn("performer connect refused: " + result.text().substr(0, 64));
      chatEnd(PelmResources::getFemaleErrMsg(result.text()));
    } else if (phase_ == Phase::Connecting) {
      entryFailed("the connect failed without a result (" + status.code + ")");
    }
  }
  // Before registration a close is the entry's failure; after it the connection check finds it.
  if (status.code == st::kConnectClosed && phase_ == Phase::Connecting) entryFailed("the connection closed before registration");
}

// A timeout, a gateway refusal and a connect error can all follow from one failed entry. Only the
// first gets through, because chatEnd() leaves the phase at Ended.
void PMain::entryFailed(std::string_view why) {
  if (phase_ != Phase::Connecting) return;
  ExternalLogger::warn("performer stay entry failed: " + std::string(why));
  chatEnd(PelmResources::getFemaleErrMsg("ng"));
}

void PMain::registered(const Arguments& args) {
  // Registration is accepted once: it needs Connecting and moves the phase on, so a repeated call
  // is ignored.
  if (phase_ != Phase::Connecting || args.empty()) return;
  const Value& record = args[0];
  if (!record.hasProperties()) return entryFailed("her registration record is no object");
  entryLimit_.stop();
  handle_ = record["handle"].asString();
  code_ = record["code"].asInt();
  roomCode_ = record["roomCode"].asInt();
  points_ = record["point"].asInt();
  forceTwoShot_ = record["isForceTwoShot"].asBool(false);
  // Only the delay is set here, in milliseconds; publishStart() starts the timer. An interval of 0
  // becomes 60 s, so 60000 ms; 2 becomes 5 s, so 5000 ms; 900 becomes 600 s.
  keepAlive_.setDelay(static_cast<rt::TimeMs>(
      clampInterval("room keep-alive", record["roomUpdateInterval"].asNumber(0), KEEP_ALIVE_RANGE) * 1000));
  // The logout rule can only be given to the constructor, so a new list replaces the default one.
  members_ = MemberListAS(record["enableForceLogoutWithoutPeeping"].asBool(false));
  // Set before the calls below, because the answer to getPerformerStatus() is used only while the
  // phase is Registered.
  phase_ = Phase::Registered;

  view().showPerformerScreen({.handle = handle_,
                              .code = code_,
                              .points = points_,
                              .profilePictureUrl = profilePictureUrl(services_.settings, code_)});
  std::weak_ptr<bool> alive = alive_;
  gateway::getPerformerStatus(*gateway_, static_cast<int>(code_), [this, alive](std::optional<gateway::PerformerStatus> s) {
    if (alive.lock() && s && phase_ == Phase::Registered)
      view().startProfileEditor(id_, pass_, s->character);
  });
  connectionCheck_.reset();
  connectionCheck_.start();
  setStatus(BroadcastStatus::Rest);
  view().logoutLook(false);
  view().startPanelShown(true);
  view().pointsChanged(points_);
  // The room must be opened before the stream is published: without room_, publishStart() returns
  // at once, asking for no member list and starting no keep-alive.
  openRoom();
  log_.writeSystem(T::MSG_READY);
  log_.writeSystem(T::MSG_USE_MIC);
  if (room_) room_->send("sendLogHistory", rt::rtmp::args(code_));

  stream_ = std::make_unique<rt::rtmp::NetStream>(*connection_);
  publisher_.prepare(quality_, micVol_);
  if (auto* camera = publisher_.camera()) view().showPreview(camera->preview());
  // Installed before publish(), whose start is reported through this handler.
  stream_->onStatus = [this](const rt::rtmp::NetStatus& s) {
    if (s.code == "NetStream.Publish.Start") return publishStart();
    // Her picture cannot reach the room: the stay is lost.
    if (s.level == "error" && s.code.starts_with("NetStream.Publish.")) {
      ExternalLogger::warn("performer stream refused: " + s.code);
      connectionCheck_.stop();
      chatEnd(std::string(T::END_DISCONNECTED));
    }
  };
  stream_->publish(std::to_string(roomCode_));
  restStart();

  const std::string uploadUrl = record["idleImageUploadURL"].asString();
  // Only prepared here; startPublish() starts the uploads. preview_ is made first because
  // ImageUpload keeps a reference to it, and as it is declared before snapshots_ it is also
  // destroyed after it.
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

// Can run more than once in a stay, since restEnd() publishes again. Each run empties the
// MEMBER_IS_PEEP property and asks for the member list anew.
void PMain::publishStart() {
  if (!room_) return;
  room_->connect();
  room_->setProperty(room_arguments::MEMBER_IS_PEEP, Value::object());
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
  // A notice still open from an earlier start is cancelled, so that its late answer can neither
  // clear the new request's id nor send changeStealth too early.
  if (startNotice_) services_.http.cancel(startNotice_);
  startNotice_ = startConfigChange(services_.http, services_.settings, id_, pass_, waiting_, [this, alive] {
    if (!alive.lock()) return;
    startNotice_ = 0;
    if (isConnected()) connection_->call("changeStealth", {}, false);
  });
  log_.clearDisplay();
  log_.writeSystem(T::MSG_WORK_START);
  // The argument is true only for the first start of work in the stay, and false after later
  // breaks.
  view().showStampCard(!workStarted_);
  workStarted_ = true;
  // ImageUpload::start() does nothing unless she is on air, so this has to come after setStatus().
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

// Takes the media off the stream but leaves the stream itself open, so restEnd() can use the same
// one again.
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

// ---------------------------------------------------------------- camera, microphone, sound

void PMain::changeViewMode(CamQuality level) {
  if (level == quality_) return;
  quality_ = level;
  publisher_.applyQuality(level);
  const auto s = PerformerPublisher::settingsOf(level);
  ExternalLogger::log("camera quality " + std::to_string(s.width) + "x" + std::to_string(s.height) + " at " +
                      std::to_string(s.quality));
  if (auto* camera = publisher_.camera()) view().showPreview(camera->preview());
  // mediaOn_ is false during a break, which keeps the camera off the stream until restEnd()
  // attaches it.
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

// Unlike setMicVol(), this does not store the value, so micVol() keeps reporting the last level
// set there.
void PMain::setMicGain(int gain) {
  publisher_.setMicGain(gain);
  ExternalLogger::log("microphone gain " + std::to_string(std::clamp(gain, 0, 100)) + " on her stream");
}

// During a break only the choice is recorded; restEnd() hands micOn_ to the publisher when the
// media comes back.
void PMain::setMicOn(bool on) {
  micOn_ = on;
  if (stream_ && mediaOn_) stream_->attachAudio(on ? publisher_.microphone() : nullptr);
}

bool PMain::changeMicOn() {
  setMicOn(!micOn_);
  return micOn_;
}

// Muting leaves perVol_ alone, so the old level returns: at 50 the stream gets 0.5, then 0 when
// off, then 0.5 again.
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
  // While muted the new level is only stored, and setPerVolOn(true) applies it.
  if (partnerStream_ && perOn_) partnerStream_->setVolume(perVol_ / 100.0);
}

// ---------------------------------------------------------------- ends

// A "getout" closes the connection but leaves her screen: the check ends the stay, as it
// does for a lost network.
void PMain::connectHandler() {
  // Outside Registered there is nothing left to watch, so the timer stops itself.
  if (phase_ != Phase::Registered) return connectionCheck_.stop();
  if (!isConnected()) {
    connectionCheck_.stop();
    chatEnd(std::string(T::END_DISCONNECTED));
  }
}

void PMain::logout(int status) {
  if (phase_ == Phase::Ended || phase_ == Phase::Idle) return;
  logoutStatus_ = status;
  // The server is told before close(), which takes the connection away. logoutStatus_ is kept for
  // chatEnd(), which picks a text by it when the message is empty.
  if (isConnected()) connection_->call("logout", {}, status);
  close();
  members_.clear();
  view().membersChanged({}, 0, 0);
  connectionCheck_.stop();
  log_.clearHistory();
  chatEnd(status == PelmResources::ADMIN_OUT ? std::string(T::END_ADMIN_OUT) : std::string());
}

// Releases the network side only: the phase, the connection check and the snapshots are left to
// chatEnd(). It can be called twice, as logout() does directly and again through chatEnd(),
// because released members are null by then and skipped.
void PMain::close(bool dropNow) {
  if (stream_ || partnerStream_ || connection_)
    ExternalLogger::log(std::string("stay released: camera and microphone ") + (mediaOn_ ? "detached" : "none") +
                        ", own stream " + (stream_ ? "closed" : "none") + ", partner stream " +
                        (partnerStream_ ? "closed" : "none") + ", connection " + (connection_ ? "closed" : "none"));
  entryLimit_.stop();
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
    // The handler is removed first: while Connecting, the phase has not changed yet, and a close
    // reported from here would look like another failed entry.
    connection->onStatus = nullptr;
    connection->close();
  }
  // This may run inside a callback of the connection or its shared object: the streams and
  // the connection go on the next turn, the streams before the connection they were made on.
  auto stream = std::shared_ptr<rt::rtmp::NetStream>(std::move(stream_));
  auto partner = std::shared_ptr<rt::rtmp::NetStream>(std::move(partnerStream_));
  auto player = std::move(partnerPlayer_);
  // On this path the locals go at the return, in reverse order of declaration, so the streams are
  // still destroyed before the connection.
  if (dropNow) return;
  if (stream || partner || connection)
    services_.loop.post([stream, partner, player, c = std::shared_ptr<rt::rtmp::NetConnection>(std::move(connection))]() mutable {
      // The task owns these objects and captures nothing of the stay, so it can run after PMain
      // has gone.
      stream.reset();
      partner.reset();
      player.reset();
      c.reset();
    });
}

// The first end wins: once the phase is Ended, later calls return without a second end page.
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
  // clear() alone would usually leave the characters in the string's buffer, which is why they are
  // overwritten first.
  pass_.clear();
  // A normal logout passes an empty message and gets END_LOGGED_OUT; END_ADMIN_OUT_DEFAULT is used
  // when the stored status is ADMIN_OUT and the text is empty.
  std::string text = message;
  if (text.empty())
    text = std::string(logoutStatus_ == PelmResources::ADMIN_OUT ? T::END_ADMIN_OUT_DEFAULT : T::END_LOGGED_OUT);
  // Comes last, when the timers are stopped and the streams, the room and the connection have been
  // closed.
  if (host_.showEndPage) host_.showEndPage(text);
}

}  // namespace app::performer
