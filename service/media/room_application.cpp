/*
 * Runs the chat rooms on top of the media server: it admits performers and members, answers their
 * calls, charges members at intervals and stores each performer's status. A room lasts from the
 * performer's connect to her disconnect and is found by her code, while its guests are found by
 * connection id. seats_ ties a connection to its role and room, and later callbacks start from
 * that entry. Members who must go pass through sendOut, and leave then brings the two-shot, main
 * member, status and member list up to date. Rooms hold their connections weakly, so these are
 * locked before use. The media server must be attached before shared object messages can go out.
 */
#include "service/media/room_application.h"

#include <cmath>
#include <ctime>

#include "runtime/net/rtmp/server_connection.h"
#include "runtime/net/rtmp/server_shared_object.h"
#include "runtime/text/utf8.h"

namespace svc {

namespace {

using rt::amf0::Value;
using rt::rtmp::Arguments;
using rt::rtmp::ServerConnection;

// A connect whose first argument is not this number is refused as malformed.
constexpr std::int64_t kOwnerCode = 16605;
// The roles as they arrive in the third connect argument; another number is refused.
constexpr int kRolePerformer = 0;
constexpr int kRoleMember = 1;
constexpr const char* kSystemColour = "#dd4444";
constexpr const char* kRefusedTwoShot = "MSG_2SHOT_REFUSED";
constexpr const char* kTwoShotCancelled = "お誘いはキャンセルされました";
constexpr std::size_t kLoggedNameBytes = 64;  // of a call name a client chose

std::optional<std::int64_t> integer(const Value& v) {
  if (!v.isNumber()) return std::nullopt;
  const double d = v.asNumber();
  if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
  return static_cast<std::int64_t>(d);
}

std::string code(std::int64_t n) { return std::to_string(n); }

}  // namespace

// The line shown beside a member's login. A previousAt of zero or less means no earlier visit, so
// (0, false) gives "初ログイン/購入:無". Otherwise the time is written in the machine's local zone; its 16
// characters and the terminator fit the buffer of 32.
std::string visitInfo(std::int64_t previousAt, bool hasPurchased) {
  std::string info = "初ログイン";
  if (previousAt > 0) {
    const std::time_t t = static_cast<std::time_t>(previousAt);
    std::tm local{};
    localtime_r(&t, &local);
    char when[32];
    std::strftime(when, sizeof when, "%Y/%m/%d %H:%M", &local);
    info = std::string("前回:") + when;
  }
  return info + (hasPurchased ? "/購入:有" : "/購入:無");
}

RoomApplication::RoomApplication(rt::EventLoop& loop, ServiceState& state, RoomSettings settings, Log log, Clock clock,
                                 MediaFaults* faults)
    : loop_(loop),
      state_(state),
      settings_(std::move(settings)),
      log_(std::move(log)),
      clock_(std::move(clock)),
      faults_(faults) {}

// Pending charge tasks capture this object, so they are cancelled before it goes. The event loop
// must therefore still exist at this point.
RoomApplication::~RoomApplication() {
  for (auto& [roomCode, room] : rooms_)
    for (auto& [id, guest] : room.guests) loop_.cancel(guest.chargeTask);
}

// The client receives just the result code; the reason goes to the log.
void RoomApplication::refuse(ServerConnection& client, const char* result, std::string_view why) {
  log_("room connect refused (" + std::string(result) + "): " + std::string(why));
  client.reject(Value::object({{"result", Value(result)}}));
}

// Checks the application name, then the shape of the arguments, then the role, and leaves the
// login to the role's own method. Those methods rely on this check: they read args[1], args[3] and
// args[4] without testing them again.
void RoomApplication::onConnect(ServerConnection& client) {
  const Arguments& args = client.connectArgs();
  if (client.app() != "pelm" + settings_.suffixId) return refuse(client, "ng", "unknown application " + client.app());
  // owner code, performer code, role, id, password, options
  if (args.size() < 5 || integer(args[0]) != kOwnerCode || !integer(args[1]) || !integer(args[2]) ||
      !args[3].isString() || !args[4].isString())
    return refuse(client, "ng", "connect arguments malformed");
  const auto role = *integer(args[2]);
  // No seat exists yet, so the plan is asked directly and not through seatFault. A server error
  // rejects the connect and garbage is acted out. With any other kind the method returns having
  // neither accepted nor rejected the client.
  if ((role == kRoleMember || role == kRolePerformer) && faults_)
    if (const auto kind = faults_->strike(FaultStage::Connect, client.id(), role == kRolePerformer)) {
      log_("fault: " + describeFault({FaultStage::Connect, {}, *kind, role == kRolePerformer}));
      if (*kind == FaultKind::ServerError) return refuse(client, "ng", "injected fault");
      if (*kind == FaultKind::Garbage) faults_->act(*kind, client.id());
      return;
    }
  if (role == kRolePerformer) return connectPerformer(client, args);
  if (role == kRoleMember) return connectMember(client, args);
  refuse(client, "ng", "unknown role");
}

// The room is keyed by the code of the performer who logged in; the performer code among the
// connect arguments is not used here.
void RoomApplication::connectPerformer(ServerConnection& client, const Arguments& args) {
  const auto performer = state_.authenticatePerformer(args[3].asString(), args[4].asString());
  if (!performer) return refuse(client, "ng-user", "performer login failed");
  if (auto it = rooms_.find(performer->code); it != rooms_.end()) {
    auto previous = it->second.performer.lock();
    // A connection that has missed three keep-alives is dead without knowing it: the new one takes over.
    const rt::TimeMs silentFor = loop_.now() - it->second.performerSeenAt;
    // performerSeenAt is renewed by each call she makes. With an update interval of 10 seconds, a
    // second connection is refused up to 30000 ms of silence and takes over from 30001 ms.
    if (previous && silentFor <= 3 * settings_.roomUpdateIntervalSeconds * 1000LL)
      return refuse(client, "ng-room_already_exists", "the performer's room is open on another connection");
    if (previous) {
      log_("the performer's silent room connection is replaced");
      previous->close();
      // close() may already have run onDisconnect and erased the room, so the room is looked up
      // again and the iterator from above is not reused. If it is still there, the clean-up is
      // done here, so that the old members are out before the new room is made. A later
      // onDisconnect for the old connection finds no seat and does nothing.
      if (rooms_.count(performer->code)) onDisconnect(*previous);
    }
  }
  // The conditional yields a temporary, which this reference keeps alive to the end of the method.
  const Value& options = args.size() > 5 ? args[5] : Value();
  Room& room = rooms_[performer->code];
  room.code = performer->code;
  room.handle = performer->handle;
  room.performer = client.weak_from_this();
  // A room opens hidden unless the options say otherwise, and members cannot enter while it is
  // hidden.
  room.stealth = options["isStealth"].asBool(true);
  room.performerSeenAt = loop_.now();
  // The seat must be entered before seatFault is asked below, which finds no fault for a
  // connection without one.
  seats_[client.id()] = Seat{true, room.code};
  client.accept();
  setPerformerStatus(room);
  // The connection is already accepted here: a fault at this stage leaves her connected and with a
  // room, but without a proper registration record.
  if (const auto kind = seatFault(FaultStage::Registration, client)) {
    if (*kind == FaultKind::Garbage) client.callClient("registerUserInfo", "garbage");
    return;
  }
  client.callClient(
      "registerUserInfo",
      Value::object({{"handle", Value(performer->handle)},
                     {"code", Value(performer->code)},
                     {"roomCode", Value(room.code)},
                     {"point", Value(performer->points)},
                     {"roomUpdateInterval", Value(settings_.roomUpdateIntervalSeconds)},
                     {"isForceTwoShot", Value(false)},
                     {"idleImageUploadURL", Value(settings_.idleUploadBase)},
                     {"idleImageUploadScale", Value(50)},
                     {"idleImageUploadInterval", Value(settings_.idleUploadIntervalSeconds)},
                     {"enableForceLogoutWithoutPeeping", Value(false)},
                     {"logoutRedirectURL", Value("")}}));
}

// The order of the checks decides which refusal a client sees when several apply: login, ban, room
// off air, banned by the performer, two-shot, already present, full, points. No guest or seat is
// entered until all have passed.
void RoomApplication::connectMember(ServerConnection& client, const Arguments& args) {
  const auto member = state_.authenticateMember(args[3].asString(), args[4].asString());
  if (!member) return refuse(client, "ng-user", "member login failed");
  if (member->banned) return refuse(client, "ng-login", "member is banned");
  const bool peeping = args.size() > 5 && args[5]["peeping"].asBool(false);
  auto it = rooms_.find(*integer(args[1]));
  if (it == rooms_.end() || !it->second.performer.lock() || it->second.stealth)
    return refuse(client, "ng-offline", "the room is not on air");
  Room& room = it->second;
  if (room.banned.count(member->code)) return refuse(client, "ng-login", "the performer banned the member");
  // Peepers may still come in during a two-shot; other members may not.
  if (room.twoShotMember && !peeping) return refuse(client, "ng-shotchat", "the performer is in a two-shot");
  std::uint64_t previousId = 0;
  // Guests are kept by connection id, so a member returning on a new connection is recognised by
  // his member code.
  if (const Guest* previous = guestByCode(room, member->code, &previousId)) {
    if (loop_.now() - previous->seenAt <= settings_.silentGuestMs)
      return refuse(client, "ng-user_already_exists", "member already in the room");
    log_("a member's silent room connection is replaced");
    // This comes before the capacity check so that the place of the dead connection is free again.
    // It erases the old guest, so previous must not be used after it; the room itself stays.
    sendOut(room, previousId, LogoutStatus::Normal);
  }
  if (room.guests.size() >= settings_.maxMembers) return refuse(client, "ng-maxlogin", "room full");
  const std::int64_t rate = peeping ? settings_.peepPointsPerMinute : settings_.chatPointsPerMinute;
  // One free minute is enough to enter whatever the points. Without any, the points must cover a
  // full minute: at a rate of 100, a member with 99 points is refused and one with 100 admitted.
  if (member->freeMinutes <= 0 && member->points < rate) return refuse(client, "ng-point", "not enough points");

  Guest& guest = room.guests[client.id()];
  guest.connection = client.weak_from_this();
  guest.code = member->code;
  guest.handle = member->handle;
  guest.peeping = peeping;
  // Sequence numbers rise with each entry and are not handed out twice in a room. The smallest
  // among the members not peeping decides who is the main member.
  guest.sequence = room.nextSequence++;
  guest.seenAt = loop_.now();
  seats_[client.id()] = Seat{false, room.code};
  client.accept();
  // The guest is already entered in the room. Returning here skips the login line, the charge
  // timer and the updated member list.
  if (const auto kind = seatFault(FaultStage::Registration, client)) {
    // A record that is no object: the registration's garbage.
    if (*kind == FaultKind::Garbage) client.callClient("registerUserInfo", "garbage");
    return;
  }
  Value record = Value::object({{"handle", Value(member->handle)},
                                {"code", Value(member->code)},
                                {"roomCode", Value(room.code)},
                                {"point", Value(member->points)},
                                {"freeTime", Value(member->freeMinutes)},
                                {"isPeepingLogin", Value(peeping)},
                                {"loginCode", Value("No." + code(guest.sequence))}});
  const std::int64_t chipPoints[] = {100, 300, 500};
  const char* chipMessages[] = {"ありがとう！", "応援しています！", "大好きです！"};
  // The keys count from 1: i = 0 sets flashChipPoint1 to 100 and i = 2 sets flashChipPoint3 to
  // 500.
  for (int i = 0; i < 3; ++i) {
    record.set("flashChipPoint" + std::to_string(i + 1), Value(chipPoints[i]));
    record.set("flashChipMessage" + std::to_string(i + 1), Value(chipMessages[i]));
  }
  client.callClient("registerUserInfo", record);
  // updateMainMember announces nothing unless the main member changes, so a newcomer who finds one
  // in place would not hear of him. The direct call on the next line tells him.
  updateMainMember(room);
  if (room.mainMember) client.callClient("reloadMainMemberCode", *room.mainMember);
  // A visit that cannot be stored does not keep the member out; his login line then reads like a
  // first login.
  auto visit = state_.recordVisit(guest.code, clock_());
  if (!visit) log_("visit not recorded: " + visit.error().describe());
  const std::string info = visit ? visitInfo(visit->previousAt, visit->hasPurchased) : visitInfo(0, false);
  if (auto* so = roomObject(room))
    so->send("writeLogin", rt::rtmp::args("SYSTEM", guest.code, guest.handle, info, kSystemColour, 0));
  // The first charge falls one full interval after the entry, not at the door.
  scheduleCharge(room, guest);
  setPerformerStatus(room);
  sendMemberList(room);
}

// Asks the fault plan on behalf of a seated connection. Without a plan, or for a connection that
// has no seat, the answer is no fault, so callers may use faults_ freely once they hold a kind.
std::optional<FaultKind> RoomApplication::seatFault(FaultStage stage, const ServerConnection& client) {
  const auto seat = seats_.find(client.id());
  if (!faults_ || seat == seats_.end()) return std::nullopt;
  const bool performer = seat->second.performer;
  const auto kind = faults_->strike(stage, client.id(), performer);
  if (kind) log_("fault: " + describeFault({stage, {}, *kind, performer}));
  return kind;
}

// Without a fault the play goes ahead. A server error sends a failed status and refuses, garbage
// lets the stream play, and the remaining kinds refuse without a word to the client.
bool RoomApplication::allowPlay(ServerConnection& client, std::uint32_t streamId, const std::string& name) {
  const auto kind = seatFault(FaultStage::Play, client);
  if (!kind) return true;
  if (*kind == FaultKind::ServerError)
    client.sendStreamStatus(streamId, "NetStream.Play.Failed", "error", "Playing " + name + " failed.");
  if (*kind != FaultKind::Garbage) return false;
  // Her stream plays, after media messages that are no FLV tags of any codec.
  loop_.post([weak = client.weak_from_this(), streamId] {
    // The task runs from the event loop after this method has returned, and the connection may be
    // gone by then.
    auto c = weak.lock();
    if (!c) return;
    for (std::size_t size : {1u, 5u, 64u, 900u}) {
      c->sendStreamMessage(streamId, rt::rtmp::MessageType::Video, 0, garbageBytes(size));
      c->sendStreamMessage(streamId, rt::rtmp::MessageType::Audio, 0, garbageBytes(size));
    }
  });
  return true;
}

// Any fault refuses the use. An empty optional does not compare equal to a kind, so the comparison
// below is false when there is no fault.
bool RoomApplication::allowSharedObjectUse(ServerConnection& client, const std::string&) {
  const auto kind = seatFault(FaultStage::SharedObjectJoin, client);
  if (kind == FaultKind::Garbage) faults_->act(*kind, client.id());
  return !kind;
}

// Strikes all seated connections of one role and returns how many there were. A server error
// answers a request, and in mid-stay there is none, so it strikes nobody.
int RoomApplication::strikeMidStay(FaultKind kind, bool performers) {
  if (!faults_ || kind == FaultKind::ServerError) return 0;
  std::vector<std::uint64_t> ids;
  for (const auto& [id, seat] : seats_)
    if (seat.performer == performers) ids.push_back(id);
  // The ids were copied first because a fault that ends a connection can lead to onDisconnect,
  // which erases from seats_.
  for (auto id : ids) faults_->act(kind, id);
  log_("fault: " + describeFault({FaultStage::MidStay, {}, kind, performers}) + " on " + std::to_string(ids.size()) +
       (performers ? " performer" : " member") + " connection(s)");
  return static_cast<int>(ids.size());
}

bool RoomApplication::allowPublish(ServerConnection& client, const std::string& name) {
  if (const auto kind = seatFault(FaultStage::Publish, client)) {
    if (*kind == FaultKind::Garbage) faults_->act(*kind, client.id());
    return false;
  }
  // Publishing is refused unless seat, room and name all agree. Performer 7 may publish "7";
  // member 42 may publish "42" while the room's two-shot is with him, and nothing at other times.
  const auto seat = seats_.find(client.id());
  if (seat == seats_.end()) return false;
  auto room = rooms_.find(seat->second.roomCode);
  if (room == rooms_.end()) return false;
  // The performer publishes her room; a member only his own code, during his two-shot.
  if (seat->second.performer) return name == code(room->second.code);
  const auto guest = room->second.guests.find(client.id());
  return guest != room->second.guests.end() && room->second.twoShotMember == guest->second.code &&
         name == code(guest->second.code);
}

// Finds the caller's seat and room and passes the call on by role; a call from a connection
// without a seat is dropped.
void RoomApplication::onCall(ServerConnection& client, const std::string& name, double, const Arguments& args) {
  const auto seat = seats_.find(client.id());
  if (seat == seats_.end()) return;
  auto room = rooms_.find(seat->second.roomCode);
  if (room == rooms_.end()) return;
  // The limit counts bytes, not characters, and covers the strings among the arguments themselves.
  // A refused call does not renew the caller's last-seen time.
  for (const auto& a : args)
    if (a.isString() && a.text().size() > settings_.maxTextBytes)
      return log_("room call " + name.substr(0, kLoggedNameBytes) + " refused: text too long");
  if (seat->second.performer) return performerCall(room->second, client, name, args);
  auto guest = room->second.guests.find(client.id());
  if (guest != room->second.guests.end()) memberCall(room->second, guest->second, client, name, args);
}

void RoomApplication::performerCall(Room& room, ServerConnection& client, const std::string& name,
                                    const Arguments& args) {
  // Any call that gets here counts as a sign of life, even one with an unknown name.
  // connectPerformer measures her silence from this time.
  room.performerSeenAt = loop_.now();
  if (name == "changeStealth") {
    // A call without an argument ends the stealth. Members already inside stay either way; the
    // flag matters to new ones and to the stored status.
    room.stealth = !args.empty() && args[0].asBool(true);
    setPerformerStatus(room);
  } else if (name == "updateMemberList") {
    sendMemberList(room);
  } else if (name == "updateRoom") {
    // The keep-alive: nothing to answer.
  } else if (name == "accept2shot") {
    const auto memberCode = args.empty() ? std::nullopt : integer(args[0]);
    Guest* guest = memberCode ? guestByCode(room, *memberCode) : nullptr;
    if (!guest || guest->peeping || room.twoShotMember) return log_("accept2shot refused: no such waiting member");
    // Set before the notices so that the steps below see the two-shot: rateFor uses its rate from
    // the member's next charge, and setPerformerStatus stores Shot.
    room.twoShotMember = guest->code;
    const auto member = state_.member(guest->code);
    const std::int64_t points = member ? member->points : 0;
    // Integer division gives whole minutes: at 100 points a minute, 599 points make 5.
    const std::int64_t minutes = points / settings_.twoShotPointsPerMinute;
    // Each side is told the other's code: the member gets the room's, the performer the member's.
    if (auto c = guest->connection.lock())
      c->callClient("establish2shot", "2ショットチャットが始まりました", false, room.code, minutes, 0, points);
    const auto performer = state_.performer(room.code);
    client.callClient("establish2shot", "2ショットチャットが始まりました", false, guest->code, minutes,
                      performer ? performer->points : 0);
    // Everyone else who is not peeping leaves the room: the performer went to a two-shot.
    std::vector<std::uint64_t> others;
    for (const auto& [id, g] : room.guests)
      if (g.code != guest->code && !g.peeping) others.push_back(id);
    // sendOut erases from room.guests, which is why the ids were gathered in a loop of their own.
    for (auto id : others) sendOut(room, id, LogoutStatus::ShotOut);
    setPerformerStatus(room);
  } else if (name == "reject2shot") {
    const auto memberCode = args.empty() ? std::nullopt : integer(args[0]);
    // Only the member is told. No two-shot had begun, so no state changes.
    if (Guest* guest = memberCode ? guestByCode(room, *memberCode) : nullptr)
      if (auto c = guest->connection.lock()) c->callClient("message", kRefusedTwoShot);
  } else if (name == "destory2shot") {
    endTwoShot(room);
  } else if (name == "uptime2shot") {
    // This reports the current points to both sides and takes none; the taking is done by
    // chargeMinute on its own timer.
    if (!room.twoShotMember) return;
    const auto member = state_.member(*room.twoShotMember);
    const auto performer = state_.performer(room.code);
    if (Guest* guest = guestByCode(room, *room.twoShotMember))
      if (auto c = guest->connection.lock()) c->callClient("uptime2shot", 1, member ? member->points : 0);
    client.callClient("uptime2shot", 1, performer ? performer->points : 0);
  } else if (name == "banMember") {
    // She sends a member of her room out; he cannot come back while her room stays open.
    const auto memberCode = args.empty() ? std::nullopt : integer(args[0]);
    std::uint64_t id = 0;
    if (!memberCode || !guestByCode(room, *memberCode, &id)) return log_("banMember refused: no such member in the room");
    // Entered before he is sent out, so that an immediate reconnect is already refused. This ban
    // lives in the room and ends with it, unlike the one set by RoomApplication::banMember, which
    // is stored.
    room.banned.insert(*memberCode);
    log_("the performer banned member " + std::to_string(*memberCode));
    sendOut(room, id, LogoutStatus::Ban);
  } else if (name == "logout") {
    // Closing can run onDisconnect and erase the room, so nothing may touch room after this call.
    client.close();
  } else {
    log_("room call from a performer ignored: " + name.substr(0, kLoggedNameBytes));
  }
}

void RoomApplication::memberCall(Room& room, Guest& guest, ServerConnection& client, const std::string& name,
                                 const Arguments& args) {
  // Renews the time that connectMember compares when the same member connects again.
  guest.seenAt = loop_.now();
  if (name == "write") {
    // Lines reach the room through the shared object; the connection copy is only checked.
  } else if (name == "whisper") {
    if (args.size() < 3 || !args[0].isString() || !args[1].isString() || !args[2].isString()) return;
    // Names the sender to the performer's app. Member 42 is "42" in the party, and "42_3" as a
    // peeper who entered third.
    const std::string key = guest.peeping ? code(guest.code) + "_" + std::to_string(guest.sequence) : code(guest.code);
    // A party member's private message is paid to the performer; a peeper's request is free.
    if (!guest.peeping) {
      // The payment comes before the delivery. If it fails, for want of points or because the
      // state could not do it, the message is not passed on and the member is told that his points
      // do not suffice.
      auto paid = state_.transferPoints(guest.code, room.code, settings_.whisperPoints);
      if (!paid || !*paid) return client.callClient("message", "ポイントが足りません");
      if (const auto member = state_.member(guest.code)) client.callClient("updatePoint", member->points);
    }
    if (auto p = performerOf(room)) {
      p->callClient("whisper", key, args[0].text(), args[1].text(), args[2].text());
      if (!guest.peeping)
        if (const auto performer = state_.performer(room.code)) p->callClient("updatePoint", performer->points);
    }
    // The sender gets his own line back, whether or not the performer's connection was there to
    // receive it.
    client.callClient("whisper", args[0].text(), args[1].text(), args[2].text());
  } else if (name == "ask2shot") {
    // Only the main member, the one in the chat longest, may ask, and only while no two-shot is
    // running.
    if (guest.peeping || room.twoShotMember || room.mainMember != guest.code)
      return client.callClient("message", kRefusedTwoShot);
    if (auto p = performerOf(room)) p->callClient("ask2shot", guest.code, guest.handle, true);
  } else if (name == "cancel2shot") {
    if (auto p = performerOf(room)) p->callClient("message", guest.handle + "さんの" + kTwoShotCancelled);
  } else if (name == "changeChatStatus") {
    if (!guest.peeping) return;
    const auto member = state_.member(guest.code);
    // Cleared before updateMainMember, which passes over peepers. A peeper who entered second
    // thereby becomes main member ahead of one who entered fifth. His charge timer runs on, and
    // its next charge takes the chat rate.
    guest.peeping = false;
    updateMainMember(room);
    client.callClient("changePeepingToChat", Value::object({{"point", Value(member ? member->points : 0)},
                                                            {"freeTime", Value(member ? member->freeMinutes : 0)}}));
    sendMemberList(room);
  } else if (name == "reloadPoint") {
    if (const auto member = state_.member(guest.code)) {
      if (member->freeMinutes > 0) {
        client.callClient("updatePointFreeTime", member->points, member->freeMinutes);
      } else {
        client.callClient("updatePoint", member->points);
      }
    }
  } else if (name == "transChipPoint") {
    const auto points = args.size() >= 3 ? integer(args[2]) : std::nullopt;
    const std::string message = args.size() >= 4 ? args[3].asString() : std::string();
    // Zero and negative amounts stop here, so that transferPoints is asked only to move points
    // from the member to the performer.
    if (!points || *points <= 0) return;
    auto moved = state_.transferPoints(guest.code, room.code, *points);
    if (!moved || !*moved) return client.callClient("message", "ポイントが足りません");
    if (const auto member = state_.member(guest.code)) client.callClient("updatePoint", member->points);
    if (auto p = performerOf(room))
      if (const auto performer = state_.performer(room.code)) p->callClient("updatePoint", performer->points);
    // The room sees the present only after the points have moved.
    if (auto* so = roomObject(room)) so->send("writeGiriNew", rt::rtmp::args(guest.handle + "さん: " + message, "0"));
    log_("present: member " + code(guest.code) + " gave " + std::to_string(*points) + " points in room " + code(room.code));
  } else if (name == "report") {
    report(room, guest, args);
  } else if (name == "logout") {
    client.close();
  } else {
    log_("room call from a member ignored: " + name.substr(0, kLoggedNameBytes));
  }
}

// A member reports the performer of his room, or a member by the handle he saw.
void RoomApplication::report(Room& room, Guest& guest, const Arguments& args) {
  // With fewer than four arguments both strings stay empty, and the check below refuses the
  // report.
  const std::string kind = args.size() >= 4 ? args[2].asString() : std::string();
  const std::string handle = args.size() >= 4 ? args[3].asString() : std::string();
  if ((kind != "performer" && kind != "member") || handle.empty() || handle.size() > kMaxReportHandleBytes ||
      !rt::text::isUtf8(handle))
    return log_("report refused: malformed");
  // The performer is the room's, whatever handle the member's app showed.
  const ChatReport r{.performerCode = room.code,
                     .memberCode = guest.code,
                     .targetKind = kind,
                     .targetHandle = kind == "performer" ? room.handle : handle,
                     .reportedAt = clock_()};
  if (auto s = state_.recordReport(r); !s) return log_("report not stored: " + s.error().describe());
  log_("report: member " + code(guest.code) + " reported the " + kind + " in room " + code(room.code));
}

// Arms a single charge; chargeMinute arms the next. The task takes the room code and the
// connection id, not references, because room and guest may be gone when it fires. Its handle is
// kept in the guest so that leave can cancel it.
void RoomApplication::scheduleCharge(Room& room, Guest& guest) {
  const std::int64_t roomCode = room.code;
  const auto id = guest.connection.lock() ? guest.connection.lock()->id() : 0;
  guest.chargeTask = loop_.callAfter(settings_.chargeIntervalMs, [this, roomCode, id] { chargeMinute(roomCode, id); });
}

// Read at the moment of charging, so a change of mode during an interval prices that whole
// interval. The two-shot is tested first because its member is also an ordinary guest of the room.
std::int64_t RoomApplication::rateFor(const Room& room, const Guest& guest) const {
  if (room.twoShotMember == guest.code) return settings_.twoShotPointsPerMinute;
  return guest.peeping ? settings_.peepPointsPerMinute : settings_.chatPointsPerMinute;
}

void RoomApplication::chargeMinute(std::int64_t roomCode, std::uint64_t connectionId) {
  auto room = rooms_.find(roomCode);
  if (room == rooms_.end()) return;
  auto guest = room->second.guests.find(connectionId);
  if (guest == room->second.guests.end()) return;
  // This task has just fired, so its handle is cleared and leave will not cancel a task that is
  // over.
  guest->second.chargeTask = 0;
  auto charge = state_.chargeMinute(guest->second.code, rateFor(room->second, guest->second));
  if (!charge || !*charge) return log_("charging failed; the member stays without charge");
  auto connection = guest->second.connection.lock();
  // The member could not pay and is sent out. That erases the guest, so the method must end here
  // without touching him or arming another charge.
  if (!(*charge)->charged) return sendOut(room->second, connectionId, LogoutStatus::PointOver);
  const Member& m = (*charge)->member;
  if (connection) {
    if ((*charge)->usedFreeMinute) {
      connection->callClient("updatePointFreeTime", m.points, m.freeMinutes);
    } else {
      connection->callClient("updatePoint", m.points);
    }
  }
  scheduleCharge(room->second, guest->second);
}

// The order matters: the notice needs an open connection, and leave removes the seat before close,
// so that an onDisconnect caused by the close finds nothing and the logout is not announced twice.
// The local pointer keeps the connection alive after its guest is erased.
void RoomApplication::sendOut(Room& room, std::uint64_t connectionId, LogoutStatus status) {
  auto guest = room.guests.find(connectionId);
  if (guest == room.guests.end()) return;
  auto connection = guest->second.connection.lock();
  if (connection) connection->callClient("getout", "", "", static_cast<int>(status));
  leave(room, connectionId);
  if (connection) connection->close();
}

// Takes a guest out of the room's books without closing his connection. sendOut and onDisconnect
// both end here, and a second call for the same id does nothing.
void RoomApplication::leave(Room& room, std::uint64_t connectionId) {
  auto guest = room.guests.find(connectionId);
  if (guest == room.guests.end()) return;
  loop_.cancel(guest->second.chargeTask);
  // Copied because the erase below destroys the guest, while the logout line and the two-shot
  // check still need them.
  const std::int64_t memberCode = guest->second.code;
  const std::string handle = guest->second.handle;
  room.guests.erase(guest);
  seats_.erase(connectionId);
  if (auto* so = roomObject(room)) so->send("writeLogout", rt::rtmp::args("SYSTEM", memberCode, handle, kSystemColour, 0));
  // He is already erased, so endTwoShot finds no guest to notify and tells just the performer.
  if (room.twoShotMember == memberCode) endTwoShot(room);
  updateMainMember(room);
  setPerformerStatus(room);
  sendMemberList(room);
}

// The main member is the one with the lowest sequence who is not peeping: with 3 peeping and 4 and
// 7 chatting, it is 4. A change is announced to the room; when nobody is left the field is emptied
// silently.
void RoomApplication::updateMainMember(Room& room) {
  std::optional<std::int64_t> main;
  int earliest = 0;
  for (const auto& [id, guest] : room.guests)
    if (!guest.peeping && (!main || guest.sequence < earliest)) {
      main = guest.code;
      earliest = guest.sequence;
    }
  if (main == room.mainMember) return;
  room.mainMember = main;
  if (main)
    if (auto* so = roomObject(room)) so->send("getMainMemberCode", rt::rtmp::args(*main));
}

void RoomApplication::endTwoShot(Room& room) {
  if (!room.twoShotMember) return;
  const std::int64_t memberCode = *room.twoShotMember;
  // Cleared before the notices and the status, so that the status no longer comes out as Shot. A
  // member still in the room stays as an ordinary guest and pays the chat rate from his next
  // charge.
  room.twoShotMember.reset();
  if (Guest* guest = guestByCode(room, memberCode))
    if (auto c = guest->connection.lock()) c->callClient("destory2shot", 0);
  if (auto p = performerOf(room)) p->callClient("destory2shot", 0);
  setPerformerStatus(room);
}

// Sends the whole list each time, keyed by member code, with the number of peepers beside it.
// Nothing is sent while the performer has no connection.
void RoomApplication::sendMemberList(Room& room) {
  auto performer = performerOf(room);
  if (!performer) return;
  Value list = Value::object();
  int peepers = 0;
  for (const auto& [id, guest] : room.guests) {
    if (guest.peeping) ++peepers;
    // The performer's app tells peepers by this mark at the start of their label.
    list.set(code(guest.code), Value(guest.peeping ? "【の】" + guest.handle : guest.handle));
  }
  performer->callClient("updateMemberList", list, peepers);
  performer->callClient("updatePeeperCount", peepers);
}

// Derives the status from the room's present state, so it must be called after a change and not
// before. A hidden room is stored as Offline even with guests inside; a visible one is Shot during
// a two-shot, Idle when empty and Chat otherwise.
void RoomApplication::setPerformerStatus(Room& room) {
  PerformerStatus status = PerformerStatus::Offline;
  if (performerOf(room) && !room.stealth) {
    status = room.twoShotMember ? PerformerStatus::Shot
             : room.guests.empty() ? PerformerStatus::Idle
                                   : PerformerStatus::Chat;
  }
  // The waiting flag is read and passed back, so that storing the status does not alter it; an
  // unknown performer counts as not waiting.
  const auto performer = state_.performer(room.code);
  if (auto s = state_.setPerformerWork(room.code, status, performer && performer->waiting); !s)
    log_("performer status not stored: " + s.error().describe());
}

// Null until the media server is attached, so callers test the result. The object carries the room
// code as its name.
rt::rtmp::ServerSharedObject* RoomApplication::roomObject(const Room& room) {
  return server_ ? server_->sharedObject("pelm" + settings_.suffixId, code(room.code), true) : nullptr;
}

// Walks the guests, because they are kept by connection id and not by member code. The pointer is
// good only until that guest is erased; the id is written only when he is found.
RoomApplication::Guest* RoomApplication::guestByCode(Room& room, std::int64_t memberCode, std::uint64_t* connectionId) {
  for (auto& [id, guest] : room.guests)
    if (guest.code == memberCode) {
      if (connectionId) *connectionId = id;
      return &guest;
    }
  return nullptr;
}

// For a connection already taken out by sendOut there is no seat, and nothing is left to do. A
// member just leaves, while a performer takes her whole room with her.
void RoomApplication::onDisconnect(ServerConnection& client) {
  const auto seat = seats_.find(client.id());
  if (seat == seats_.end()) return;
  auto room = rooms_.find(seat->second.roomCode);
  if (room == rooms_.end()) {
    seats_.erase(seat);
    return;
  }
  if (!seat->second.performer) {
    leave(room->second, client.id());
    return;
  }
  seats_.erase(seat);
  // The performer left: her members' stay ends with her room.
  room->second.performer.reset();
  // Her connection was cleared first, so the leaves below send her nothing and store her as
  // Offline. The ids are copied because sendOut erases from the map being read.
  std::vector<std::uint64_t> ids;
  for (const auto& [id, guest] : room->second.guests) ids.push_back(id);
  for (auto id : ids) sendOut(room->second, id, LogoutStatus::Normal);
  // Needed for a room without guests, where no leave has stored the status.
  setPerformerStatus(room->second);
  rooms_.erase(room);
}

// False means that nothing was sent: no such room, an empty or too long text, or no shared object.
bool RoomApplication::sendSystemMessage(std::int64_t roomCode, const std::string& text) {
  auto room = rooms_.find(roomCode);
  if (room == rooms_.end() || text.empty() || text.size() > settings_.maxTextBytes) return false;
  auto* so = roomObject(room->second);
  if (!so) return false;
  // The office's line as "write" alone: every client writes that handle's "write", so a
  // "writeSup" beside it would show the notice twice.
  so->send("write", rt::rtmp::args("事務局", text, kSystemColour, 0));
  return true;
}

// The ban is stored before he is looked for, so that connectMember already refuses him if he comes
// straight back. sendOut removes guests but not rooms, so the loop over rooms_ stays valid. True
// means he was in a room or at least is a known member.
bool RoomApplication::banMember(std::int64_t memberCode) {
  if (auto s = state_.setMemberBanned(memberCode, true); !s) return false;
  bool found = false;
  for (auto& [roomCode, room] : rooms_) {
    std::uint64_t id = 0;
    if (guestByCode(room, memberCode, &id)) {
      sendOut(room, id, LogoutStatus::Ban);
      found = true;
    }
  }
  return found || state_.member(memberCode).has_value();
}

// Sends the request and erases nothing; the room goes when the performer's connection ends. True
// says that the room exists, not that the clients have left.
bool RoomApplication::endRoom(std::int64_t roomCode) {
  auto room = rooms_.find(roomCode);
  if (room == rooms_.end()) return false;
  // Every client of the room logs out with the administrator's status.
  if (auto* so = roomObject(room->second)) so->send("adminGetout", {});
  return true;
}

// Without a two-shot the optional is empty and equals no code, so the answer is false.
bool RoomApplication::inTwoShot(std::int64_t performerCode, std::int64_t memberCode) const {
  const auto room = rooms_.find(performerCode);
  return room != rooms_.end() && room->second.twoShotMember == memberCode;
}

bool RoomApplication::ringChime(std::int64_t roomCode) {
  auto room = rooms_.find(roomCode);
  if (room == rooms_.end()) return false;
  auto* so = roomObject(room->second);
  if (!so) return false;
  so->send("chime", {});
  return true;
}

// Reads the points afresh from the state, for changes made outside the room's own calls. False if
// she has no open room, no live connection or no account.
bool RoomApplication::tellPerformerPoints(std::int64_t roomCode) {
  auto room = rooms_.find(roomCode);
  if (room == rooms_.end()) return false;
  auto p = performerOf(room->second);
  const auto performer = state_.performer(roomCode);
  if (!p || !performer) return false;
  p->callClient("updatePoint", performer->points);
  return true;
}

}  // namespace svc
