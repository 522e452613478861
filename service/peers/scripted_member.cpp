/*
 * Plays one member of a room as a client would, driven by timers and server callbacks on one event
 * loop. He polls the gateway until the performer is on air, connects, and counts as in the room
 * once the server calls "registerUserInfo". From then on each turn does one thing chosen by his
 * role and schedules the next. A temporary exit drops the link and returns to polling with the
 * turn count kept, while a final one passes through end(), which acts once.
 */
#include "service/peers/scripted_member.h"

#include <algorithm>

#include "app/room/member_is_peep.h"
#include "service/peers/hostile_steps.h"

namespace svc::peers {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;

constexpr const char* kOwnColour = "#009F9F";
constexpr int kNoHandleLevel = 1;
constexpr int kShotOut = 6;
constexpr rt::TimeMs kTwoShotWaitMs = 10'000;  // as the app waits for its request's answer
constexpr int kTurnsForTwoShot = 4;  // turns he may add to stay in his two-shot
constexpr const char* kWhisperMark = "(非公開)";
// His own picture in a two-shot: small, as a phone's front camera sends it.
constexpr int kOwnWidth = 320;
constexpr int kOwnHeight = 240;
constexpr double kOwnFps = 8;
constexpr int kOwnQuality = 60;
constexpr std::uint32_t kOwnMarkerColour = 0xff009f9f;
constexpr const char* kLines[] = {
    "こんばんは！",         "今日もかわいいね",       "最近どう？",           "いいね！",
    "またお話ししよう",     "今日は仕事でした〜",     "その髪型似合ってる！", "週末は何してるの？",
    "笑顔が最高です",       "おすすめの映画ある？",   "わかる〜",             "ちょっと飲み物取ってくる",
    "ただいま！",           "それ面白いね",           "声が癒されます",       "お腹すいてきた…"};
constexpr const char* kRequests[] = {"のぞいてます、こんばんは", "パーティに入ってもいいですか？"};
constexpr const char* kWhispers[] = {"こっそり応援してます", "今度2ショットお願いしたいな", "内緒だけど、いつも見てます"};
constexpr std::size_t kMaxHeard = 200;
constexpr std::size_t kMaxOthers = 32;

struct RoleName {
  MemberRole role;
  const char* name;
};
constexpr RoleName kRoleNames[] = {{MemberRole::Chatter, "chatter"},
                                   {MemberRole::Peeper, "peeper"},
                                   {MemberRole::TwoShot, "twoshot"},
                                   {MemberRole::Whisperer, "whisperer"},
                                   {MemberRole::Giver, "giver"},
                                   {MemberRole::Hostile, "hostile"}};

}  // namespace

// The jitter is two fifths of the mean in whole milliseconds: 15000 gives 6000, so gaps run from
// 9000 to 21000.
MemberPace memberPace(rt::TimeMs everyMs) { return {everyMs, everyMs * 2 / 5}; }

std::optional<MemberRole> memberRoleNamed(std::string_view name) {
  for (const auto& r : kRoleNames)
    if (name == r.name) return r.role;
  return std::nullopt;
}

const char* memberRoleName(MemberRole role) {
  for (const auto& r : kRoleNames)
    if (role == r.role) return r.name;
  return "?";
}

// Splits at each colon and keeps empty parts, so "ren:giver:20" gives three parts and "ren:" gives
// two, the second failing as an unknown role. A bare id becomes a chatter with no turn count of
// his own, which leaves the count to the caller.
rt::Result<MemberCast> parseMemberCast(std::string_view spec) {
  std::vector<std::string_view> parts;
  for (std::size_t from = 0;;) {
    const std::size_t colon = spec.find(':', from);
    parts.push_back(spec.substr(from, colon == std::string_view::npos ? std::string_view::npos : colon - from));
    if (colon == std::string_view::npos) break;
    from = colon + 1;
  }
  if (parts.size() > 3) return rt::makeError("a member is ID, ID:ROLE or ID:ROLE:TURNS");
  if (parts[0].empty()) return rt::makeError("a member needs a login id");
  MemberCast cast{std::string(parts[0]), MemberRole::Chatter, std::nullopt};
  if (parts.size() > 1) {
    const auto role = memberRoleNamed(parts[1]);
    if (!role) return rt::makeError("unknown role \"" + std::string(parts[1]) + "\"");
    cast.role = *role;
  }
  if (parts.size() > 2) {
    const std::string_view digits = parts[2];
    // Four digits at most and nothing else: 9999 is then the largest value stoi can meet, so it
    // does not throw, and the signs and spaces it would accept are shut out. "0012" passes as 12,
    // while "1001" is stopped by the range check below.
    if (digits.empty() || digits.size() > 4 || digits.find_first_not_of("0123456789") != std::string_view::npos)
      return rt::makeError("turns take a whole number from 1 to 1000");
    const int turns = std::stoi(std::string(digits));
    if (turns < 1 || turns > 1000) return rt::makeError("turns take a whole number from 1 to 1000");
    cast.turns = turns;
  }
  return cast;
}

// random_ is seeded from script_ and not from the parameter, which has been moved from by then;
// script_ must therefore stay declared before random_ in the class.
ScriptedMember::ScriptedMember(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports,
                               rt::remoting::GatewayClient& gateway, MemberScript script, Log log)
    : loop_(loop),
      transports_(transports),
      gateway_(gateway),
      script_(std::move(script)),
      log_(std::move(log)),
      random_(script_.seed) {}

ScriptedMember::~ScriptedMember() {
  *alive_ = false;
  // The timers capture a bare `this` and do not look at alive_, so cancelling them is what keeps
  // them off a destroyed member. Gateway answers are not cancelled; they test a weak pointer that
  // expires with alive_.
  for (rt::TaskId task : {retry_, typing_, turn_, twoShotWait_, twoShotEndAsk_}) loop_.cancel(task);
}

void ScriptedMember::start() { askStatus(); }

// Serves the first look, each retry and the second look after the entry delay. The answer may come
// when the member has ended or is destroyed, hence the two tests at the top of the callback.
void ScriptedMember::askStatus() {
  retry_ = 0;
  std::weak_ptr<bool> alive = alive_;
  gateway_.call("jp.rivu.pelm.gateway.FlashWrapper.getPerformerStatus",
                {[this, alive](const Value& status) {
                   if (!alive.lock() || ended_) return;
                   // Offline or hidden: look again later, a bounded number of times.
                   if (status.isNull() || status["status"].asInt() == 0 || status["fcs"].asString().empty())
                     return retryLater();
                   // People drop in one by one: he comes in a while after he first sees her on
                   // air, looking again then.
                   if (!sawHerOnAir_ && script_.enterAfterMs > 0) {
                     // Set before the wait, so the delay is spent once: the second look, and a
                     // return after another's two-shot, connect without it.
                     sawHerOnAir_ = true;
                     retry_ = loop_.callAfter(script_.enterAfterMs, [this] { askStatus(); });
                     return;
                   }
                   sawHerOnAir_ = true;
                   connect(status);
                 },
                 [this, alive](const Value&) {
                   if (alive.lock()) end("getPerformerStatus failed");
                 }},
                {Value(16605), Value(script_.performerCode)});
}

void ScriptedMember::retryLater() {
  // With maxRetries at 3, three more looks are made and the fourth failure ends him. registered()
  // puts the count back to zero, so the limit holds for each absence and not for the whole run.
  if (++retries_ > script_.maxRetries) return end("the performer never came on air");
  retry_ = loop_.callAfter(script_.retryMs, [this] { askStatus(); });
}

void ScriptedMember::connect(const Value& status) {
  server_.update(status);
  peeping_ = script_.role == MemberRole::Peeper && turns_ == 0;
  link_.connection = std::make_unique<rt::rtmp::NetConnection>(loop_, transports_);
  link_.connection->onStatus = [this](const rt::rtmp::NetStatus& s) {
    const std::string result = s.application()["result"].asString();
    if ((result == "ng-offline" || result == "ng-shotchat") && !inRoom_) {
      // Gone off air, or in another's two-shot, between the status and the connect.
      dropLink();
      retryLater();
    } else if (s.code == "NetConnection.Connect.Rejected" || s.code == "NetConnection.Connect.Failed") {
      end("connect refused: " + refusalReason(s));
    } else if (s.code == "NetConnection.Connect.Closed" && inRoom_) {
      // dropLink() and end() clear inRoom_ before the connection is closed, so a close they caused
      // themselves does not land here.
      end("connection closed");
    }
  };
  auto& client = link_.connection->client();
  client.on("registerUserInfo", [this](const Arguments& a) { registered(a); });
  client.on("reloadMainMemberCode", [this](const Arguments& a) {
    if (!a.empty()) mainMember_ = a[0].asInt(-1);
  });
  client.on("changePeepingToChat", [this](const Arguments&) {
    peeping_ = false;
    if (link_.room && link_.room->has(app::MEMBER_IS_PEEP) && link_.room->get(app::MEMBER_IS_PEEP).hasProperties()) {
      // The slot is changed in place, which the shared object does not notice by itself, so
      // setDirty() has to follow for the change to be sent. The guard above covers a slot that is
      // absent or does not hold an object.
      link_.room->data().find(app::MEMBER_IS_PEEP)->set(std::to_string(code_), Value(false));
      link_.room->setDirty(app::MEMBER_IS_PEEP);
    }
    log_("scripted member " + handle_ + " joined the party");
  });
  client.on("establish2shot", [this](const Arguments&) { twoShotStarted(); });
  client.on("destory2shot", [this](const Arguments&) { twoShotEnded(); });
  client.on("message", [this](const Arguments& a) {
    if (!a.empty() && a[0].asString() == "MSG_2SHOT_REFUSED") {
      // A refusal stops the wait so that "cancel2shot" is not sent later. askedTwoShot_ stays set,
      // so he does not ask again.
      loop_.cancel(twoShotWait_);
      twoShotWait_ = 0;
    }
  });
  // Room news the script does not act on.
  for (const char* name : {"updatePoint", "updatePointFreeTime", "write", "whisper", "uptime2shot"})
    client.on(name, [](const Arguments&) {});
  client.on("getout", [this](const Arguments& a) {
    const int status = a.size() > 2 ? a[2].asInt() : 0;
    if (status == kShotOut) return sentOutForTwoShot();
    end("sent out with status " + std::to_string(status));
  });
  auto started = link_.connection->connect(
      server_.address(script_.allowPlainRtmp),
      rt::rtmp::args(16605, script_.performerCode, 1, script_.id, script_.password,
                     Value::object({{"peeping", Value(peeping_)},
                                    {"FCS", Value(server_.server())},
                                    {"suffixId", Value(server_.suffix())},
                                    {"is_smartphone", Value(true)},
                                    {"hascamera", Value(true)}})));
  if (!started) end("bad media server address");
}

void ScriptedMember::registered(const Arguments& args) {
  if (args.empty()) return;
  const Value& record = args[0];
  handle_ = record["handle"].asString();
  code_ = record["code"].asInt();
  peeping_ = record["isPeepingLogin"].asBool(peeping_);
  presentPoints_ = record["flashChipPoint1"].asInt(0);
  presentMessage_ = record["flashChipMessage1"].asString();
  // These two must not carry over from an earlier entry: the main member is unknown until one is
  // announced, and he has not yet registered in the new shared object. The codes in others_ are
  // kept.
  mainMember_ = -1;
  registeredInSlot_ = false;
  link_.room = link_.connection->sharedObject(std::to_string(record["roomCode"].asInt()));
  if (!link_.room) return end("no shared object");
  auto& room = link_.room->client();
  room.on("writeSup", [this](const Arguments& a) {
    if (a.size() < 2 || a[0].asString() == handle_ || heard_.size() >= kMaxHeard) return;
    heard_.push_back(a[0].asString() + ": " + a[1].asString());
  });
  room.on("getMainMemberCode", [this](const Arguments& a) {
    if (!a.empty()) mainMember_ = a[0].asInt(-1);
  });
  room.on("ask2shotResponse", [this](const Arguments& a) {
    // Only his own waiting request becomes a call to the server.
    if (a.size() < 2 || a[1].asInt(-1) != code_ || !twoShotWait_ || !link_.connection) return;
    link_.connection->call("ask2shot", {}, true);
  });
  room.on("writeLogin", [this](const Arguments& a) {
    if (a.size() > 1) noteMember(a[1].asInt(0));
  });
  for (const char* name : {"write", "writeLogout", "writeGiriNew", "getDia", "getSP", "sendiOS", "sendLogHistory",
                           "getLogHistory", "viewRequestWindow", "changeInputStatus", "send2shotStatus",
                           "send2shotDestory", "reject2shotCancel", "playMemberMov", "startInteractive2shot", "isSP",
                           "sendSP", "sendRatio", "getChatCount"})
    room.on(name, [](const Arguments&) {});
  room.on("adminGetout", [this](const Arguments&) {
    if (link_.connection) link_.connection->call("logout", {}, 10);
    end("ended by the administrator");
  });
  link_.room->onSync = [this](const std::vector<rt::rtmp::SyncChange>&) {
    // Who else is in the room: the numeric keys of "memberIsPeep".
    const Value& slot = link_.room->get(app::MEMBER_IS_PEEP);
    // Other clients can write this slot, so its keys are filtered: digits only, and 15 of them at
    // most, which keeps stoll well inside 64 bits. Other keys are passed over.
    if (slot.hasProperties())
      for (const auto& [key, value] : slot.properties())
        if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos && key.size() < 16)
          noteMember(std::stoll(key));
    registerInRoom();
  };
  // The handlers are in place before connecting, so the first sync finds onSync already set.
  link_.room->connect();
  link_.connection->call("updateMemberList", {}, record["roomCode"]);
  link_.room->send("getSP", code_);
  link_.room->send("sendLogHistory", code_);
  link_.stream = std::make_unique<rt::rtmp::NetStream>(*link_.connection);
  link_.stream->play(std::to_string(script_.performerCode));
  inRoom_ = true;
  retries_ = 0;
  log_("scripted member " + handle_ + " (" + memberRoleName(script_.role) + ") entered room " +
       std::to_string(script_.performerCode) + (peeping_ ? " peeping" : ""));
  scheduleTurn();
}

// Runs from onSync because the new value is built from the slot's current one; written before the
// first sync, it could replace the entries of the others. The flag limits it to once per entry,
// however many syncs follow.
void ScriptedMember::registerInRoom() {
  if (registeredInSlot_ || !link_.room) return;
  registeredInSlot_ = true;
  link_.room->setProperty(app::MEMBER_IS_PEEP, app::registerInMemberIsPeep(link_.room->get(app::MEMBER_IS_PEEP),
                                                                           static_cast<int>(code_), peeping_));
  link_.room->send("viewRequestWindow", code_);
}

// With a mean of 15000 and a jitter of 6000, a draw of -4000 makes the gap 11000 ms. A negative
// jitter is treated as none, since the distribution needs ordered bounds, and the gap is never
// below 1 ms.
void ScriptedMember::scheduleTurn() {
  const rt::TimeMs jitter = std::max<rt::TimeMs>(script_.lineJitterMs, 0);
  std::uniform_int_distribution<rt::TimeMs> spread(-jitter, jitter);
  const rt::TimeMs gap = std::max<rt::TimeMs>(script_.lineEveryMs + spread(random_), 1);
  turn_ = loop_.callAfter(gap, [this] {
    turn_ = 0;
    takeTurn();
  });
  // The coming turn is looked up in advance so that the typing notice goes only before a line.
  // With a gap of 11000 and typingMs at 3000 it is sent after 8000; if typingMs is not shorter
  // than the gap, there is no notice.
  if (turnFor(turns_ + 1) == Turn::Line && script_.typingMs > 0 && script_.typingMs < gap)
    typing_ = loop_.callAfter(gap - script_.typingMs, [this] {
      typing_ = 0;
      typing(true);
    });
}

// Chooses what turn n does, counting from 1. Roles that break out of the switch get the common
// rule: a stamp on each stampEvery-th turn, else a line. With stampEvery at 3 the whisperer stamps
// on turns 3 and 9 but whispers on 6, as his own rule comes first. It must change no state,
// because scheduleTurn() also asks about a turn not yet taken.
ScriptedMember::Turn ScriptedMember::turnFor(int n) {
  const bool stamp = script_.stampEvery > 0 && n % script_.stampEvery == 0;
  switch (script_.role) {
    case MemberRole::Peeper:
      if (n <= 2) return Turn::PeepRequest;
      if (n == 3) return Turn::JoinParty;
      break;
    case MemberRole::TwoShot:
      // Not on his last turn: he stays for the two-shot he asks for.
      if (n >= 2 && n < script_.lines && !askedTwoShot_ && !twoShot_) return Turn::AskTwoShot;
      break;
    case MemberRole::Whisperer:
      if (n % 2 == 0) return Turn::Whisper;
      break;
    case MemberRole::Giver:
      if (n == 2) return Turn::Stamp;
      if (n == 3) return Turn::Present;
      return Turn::Line;
    case MemberRole::Hostile:
      return Turn::Attack;
    case MemberRole::Chatter:
      break;
  }
  return stamp ? Turn::Stamp : Turn::Line;
}

void ScriptedMember::takeTurn() {
  if (!link_.room || !link_.connection || ended_) return;
  ++turns_;
  switch (turnFor(turns_)) {
    case Turn::Line:
      say(nextLine());
      typing(false);
      break;
    case Turn::Stamp:
      // The number stays within 1 to 9: with stampEvery at 3, turn 24 gives 9 and turn 27 gives 1
      // again. max() prevents a division by zero, as a giver stamps on turn 2 even when stampEvery
      // is 0.
      say("*stamp*ct01_" + std::to_string(1 + (turns_ / std::max(script_.stampEvery, 1)) % 9));
      break;
    case Turn::PeepRequest:
      // A peeper's request goes under his handle alone.
      link_.connection->call("whisper", {}, handle_, kRequests[(turns_ - 1) % std::size(kRequests)], kOwnColour,
                             script_.performerCode);
      break;
    case Turn::JoinParty:
      link_.connection->call("changeChatStatus", {}, script_.performerCode, code_, false);
      break;
    case Turn::AskTwoShot:
      // Not the main member (yet): he chats and asks on a later turn.
      if (!askTwoShot()) say(nextLine());
      break;
    case Turn::Whisper:
      link_.connection->call("whisper", {}, handle_ + kWhisperMark,
                             kWhispers[(turns_ / 2 - 1) % std::size(kWhispers)], kOwnColour, script_.performerCode);
      break;
    case Turn::Attack:
      attack();
      break;
    case Turn::Present:
      if (presentPoints_ > 0) {
        link_.connection->call("transChipPoint", {}, script_.performerCode, code_, presentPoints_, presentMessage_);
        log_("scripted member " + handle_ + " sends a present of " + std::to_string(presentPoints_) + " points");
      }
      break;
  }
  // He does not walk out of his own two-shot: a few more turns while it lasts.
  const bool busy = twoShot_ || twoShotWait_;
  // With lines at 12, an idle member leaves after turn 12, while one with a request waiting or a
  // two-shot running goes on until turn 16 at the latest. The logout goes first, since end() has
  // the connection closed.
  if (turns_ >= script_.lines && !(busy && turns_ < script_.lines + kTurnsForTwoShot)) {
    link_.logout();
    return end("took every turn");
  }
  scheduleTurn();
}

void ScriptedMember::say(const std::string& text) {
  link_.sendChatLine(handle_, text, kOwnColour);
  ++chatLines_;
}

std::string ScriptedMember::nextLine() {
  // Varied, never the same line twice in a row.
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLines) - 1);
  std::size_t i = pick(random_);
  // A repeated pick moves on by one and wraps from the last line to the first, so a single draw is
  // enough.
  if (i == lastLine_) i = (i + 1) % std::size(kLines);
  lastLine_ = i;
  return kLines[i];
}

void ScriptedMember::typing(bool on) {
  if (link_.room) link_.room->send("changeInputStatus", handle_, on, kNoHandleLevel);
}

void ScriptedMember::attack() {
  const auto& steps = hostileSteps();
  if (turns_ > static_cast<int>(steps.size())) return;
  // turns_ has already been counted up, so turn 1 runs step 0. The target copies the handle and
  // the member list but refers to the link itself, so a step sends through the live connection.
  const HostileStep& step = steps[static_cast<std::size_t>(turns_ - 1)];
  HostileTarget target{link_, handle_, code_, script_.performerCode, others_};
  const int sent = step.run(target);
  log_(std::string("hostile step ") + step.name + ": " + std::to_string(sent) + " sent");
}

void ScriptedMember::noteMember(std::int64_t code) {
  if (code <= 0 || code == code_ || others_.size() >= kMaxOthers) return;
  if (std::find(others_.begin(), others_.end(), code) == others_.end()) others_.push_back(code);
}

bool ScriptedMember::askTwoShot() {
  // As the app: only the main member may ask, and he waits 10 s for the answer.
  if (peeping_ || mainMember_ != code_) return false;
  askedTwoShot_ = true;
  link_.room->send("send2shotStatus", true, code_);
  // A nonzero twoShotWait_ also marks the request as pending for ask2shotResponse and takeTurn(),
  // so whatever settles the request has to clear it as well as cancel the timer.
  twoShotWait_ = loop_.callAfter(kTwoShotWaitMs, [this] {
    twoShotWait_ = 0;
    if (link_.connection) link_.connection->call("cancel2shot", {});
  });
  log_("scripted member " + handle_ + " asks for a two-shot");
  return true;
}

void ScriptedMember::twoShotStarted() {
  // The wait is stopped first, or its timeout would send "cancel2shot" during a two-shot that is
  // already running.
  loop_.cancel(twoShotWait_);
  twoShotWait_ = 0;
  twoShot_ = true;
  log_("scripted member " + handle_ + " is in a two-shot");
  if (!link_.connection || !link_.room) return;
  ownStream_ = std::make_unique<rt::rtmp::NetStream>(*link_.connection);
  // The devices are attached before publishing. Without liveMedia the stream is still published,
  // only with nothing attached, and the messages to the room stay the same.
  if (script_.liveMedia) {
    camera_ = std::make_unique<desk::media::SyntheticCamera>(loop_, handle_ + "'s camera",
                                                             rt::media::CameraPosition::Front, kOwnMarkerColour);
    camera_->setMode(kOwnWidth, kOwnHeight, kOwnFps, false);
    camera_->setQuality(0, kOwnQuality);
    microphone_ = std::make_unique<desk::media::SyntheticMicrophone>(loop_, handle_ + "'s tone");
    ownStream_->attachCamera(camera_.get());
    ownStream_->attachAudio(microphone_.get());
  }
  const std::string code = std::to_string(code_);
  ownStream_->publish(code);
  link_.room->send("playMemberMov", true);
  link_.room->send("startInteractive2shot", code);
  if (script_.twoShotEndAskMs > 0)
    twoShotEndAsk_ = loop_.callAfter(script_.twoShotEndAskMs, [this] {
      twoShotEndAsk_ = 0;
      askToEndTwoShot();
    });
}

void ScriptedMember::askToEndTwoShot() {
  // As the app's two-person panel asks; she agrees or refuses. Refused, he stays in it.
  if (!twoShot_ || !link_.room) return;
  link_.room->send("send2shotDestory", code_);
  log_("scripted member " + handle_ + " asks her to end the two-shot");
}

void ScriptedMember::twoShotEnded() {
  loop_.cancel(twoShotEndAsk_);
  twoShotEndAsk_ = 0;
  if (!twoShot_) return;
  twoShot_ = false;
  log_("scripted member " + handle_ + "'s two-shot ended");
  if (ownStream_) ownStream_->close();
  if (link_.room) link_.room->send("playMemberMov", false);
}

void ScriptedMember::sentOutForTwoShot() {
  log_("scripted member " + handle_ + " was sent out for another's two-shot; he comes back later");
  dropLink();
  retryLater();
}

void ScriptedMember::dropLink() {
  // retry_ is not in the list; both callers go on to retryLater(), which sets it or ends the
  // member. Going through pointers lets the loop zero each id too, so a cancelled wait does not
  // look pending.
  for (rt::TaskId* task : {&typing_, &turn_, &twoShotWait_, &twoShotEndAsk_}) {
    loop_.cancel(*task);
    *task = 0;
  }
  inRoom_ = false;
  twoShot_ = false;
  // This may run inside the connection's own handlers: it goes on the next turn, the
  // streams before the devices attached to them, the connection last.
  struct Leftovers {
    // Fields are destroyed in reverse order of declaration, which is what makes the streams go
    // first and the connection last; reordering them would let a stream outlive what it uses.
    std::unique_ptr<rt::rtmp::NetConnection> connection;
    std::unique_ptr<desk::media::SyntheticCamera> camera;
    std::unique_ptr<desk::media::SyntheticMicrophone> microphone;
    std::unique_ptr<rt::rtmp::NetStream> stream;
    std::unique_ptr<rt::rtmp::NetStream> own;
  };
  // Moving the pointers out empties link_ at once, so a retry can build a new connection while the
  // old one waits to close. The shared pointer keeps the closure copyable, and as it does not use
  // `this`, it still works if the member is destroyed first.
  auto old = std::make_shared<Leftovers>(Leftovers{std::move(link_.connection), std::move(camera_),
                                                   std::move(microphone_), std::move(link_.stream), std::move(ownStream_)});
  link_.room = nullptr;
  loop_.post([old] {
    if (old->own) old->own->close();
    if (old->stream) old->stream->close();
    if (old->connection) old->connection->close();
  });
}

void ScriptedMember::stop() {
  link_.logout();
  end("stopped");
}

// The first reason wins: later calls return at once, so onEnded is reported no more than once and
// the caller's count of running peers stays right. If the member is destroyed before the next
// turn, onEnded does not run.
void ScriptedMember::end(std::string_view why) {
  if (ended_) return;
  ended_ = true;
  inRoom_ = false;
  log_("scripted member ends: " + std::string(why));
  for (rt::TaskId task : {retry_, typing_, turn_, twoShotWait_, twoShotEndAsk_}) loop_.cancel(task);
  if (ownStream_) ownStream_->close();
  link_.closeOnNextTurn(loop_, alive_, [this] {
    if (onEnded) onEnded();
  });
}

}  // namespace svc::peers
