#pragma once
// The media server's room application: who may connect to "/pelm" + suffix and with
// which refusal code, the registration record, the calls between a performer and her
// members, the per-minute point charging and the administrator's ends. Runs on the
// engine's server role and an event loop; no sockets here.

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/core/event_loop.h"
#include "runtime/net/rtmp/media_server.h"
#include "service/faults/media_faults.h"
#include "service/state/service_state.h"

namespace svc {

struct RoomSettings {
  std::string suffixId;        // the application is "pelm" + suffixId
  std::string idleUploadBase;  // base address of the idle snapshot upload
  int roomUpdateIntervalSeconds = 60;
  int idleUploadIntervalSeconds = 60;  // a performer alone on air sends a snapshot this often
  rt::TimeMs chargeIntervalMs = 60'000;  // points are taken once per interval
  std::int64_t chatPointsPerMinute = 60;
  std::int64_t peepPointsPerMinute = 30;
  std::int64_t twoShotPointsPerMinute = 100;
  std::int64_t whisperPoints = 100;  // a party member's private message, paid to the performer
  std::size_t maxMembers = 20;
  std::size_t maxTextBytes = 1000;
  rt::TimeMs silentGuestMs = 180'000;  // a member silent this long is replaced by his new connection
};

// Logout and getout status codes on the wire.
enum class LogoutStatus : int { Normal = 1, PointOver = 2, Ban = 5, ShotOut = 6, AdminOut = 10 };

// What the performer's entry line is built from: "初ログイン" or "前回:YYYY/MM/DD HH:MM",
// then "/購入:有" or "/購入:無". The time is the service's local time.
std::string visitInfo(std::int64_t previousAt, bool hasPurchased);

class RoomApplication final : public rt::rtmp::ServerApplication {
 public:
  static constexpr std::size_t kMaxReportHandleBytes = 256;
  using Log = std::function<void(std::string_view)>;

  using Clock = std::function<std::int64_t()>;  // Unix seconds

  // `faults` (may be null) is asked at each stage of a member's room connection.
  RoomApplication(rt::EventLoop& loop, ServiceState& state, RoomSettings settings, Log log, Clock clock,
                  MediaFaults* faults = nullptr);
  ~RoomApplication() override;
  // The server whose shared objects the rooms use; set once, before any connection.
  void attach(rt::rtmp::MediaServer& server) { server_ = &server; }

  void onConnect(rt::rtmp::ServerConnection& client) override;
  void onCall(rt::rtmp::ServerConnection& client, const std::string& name, double transactionId,
              const rt::rtmp::Arguments& args) override;
  void onDisconnect(rt::rtmp::ServerConnection& client) override;
  bool allowPublish(rt::rtmp::ServerConnection& client, const std::string& name) override;
  bool allowPlay(rt::rtmp::ServerConnection& client, std::uint32_t streamId, const std::string& name) override;
  bool allowSharedObjectUse(rt::rtmp::ServerConnection& client, const std::string& name) override;

  // The administrator's ends; false when there is no such room or member in a room.
  bool sendSystemMessage(std::int64_t roomCode, const std::string& text);
  bool banMember(std::int64_t memberCode);
  bool endRoom(std::int64_t roomCode);
  // Rings the performer's chime (a shared-object message the members' apps ignore).
  bool ringChime(std::int64_t roomCode);
  // Tells the performer on air in her room her points, changed outside the room (her
  // stamp-card bonus); false when she has no room.
  bool tellPerformerPoints(std::int64_t roomCode);

  // Whether the performer's room is in a two-shot with that member now.
  bool inTwoShot(std::int64_t performerCode, std::int64_t memberCode) const;

  std::size_t roomCount() const { return rooms_.size(); }
  // A mid-stay fault: `kind` done now to every member's room connection, or every
  // performer's (500 has no meaning here); how many it struck.
  int strikeMidStay(FaultKind kind, bool performers);

 private:
  struct Guest {
    std::weak_ptr<rt::rtmp::ServerConnection> connection;
    std::int64_t code = 0;
    std::string handle;
    bool peeping = false;
    int sequence = 0;
    rt::TaskId chargeTask = 0;
    rt::TimeMs seenAt = 0;  // his last call (the app reloads its points every minute)
  };
  struct Room {
    std::int64_t code = 0;
    std::string handle;
    std::weak_ptr<rt::rtmp::ServerConnection> performer;
    bool stealth = true;
    rt::TimeMs performerSeenAt = 0;  // her last call; a silent room can be taken over
    std::map<std::uint64_t, Guest> guests;  // by connection id
    std::optional<std::int64_t> twoShotMember;
    std::optional<std::int64_t> mainMember;  // the one member who may ask for a two-shot
    int nextSequence = 1;
    std::set<std::int64_t> banned;  // members the performer sent out for good from this room
  };
  struct Seat {
    bool performer = false;
    std::int64_t roomCode = 0;
  };

  void connectPerformer(rt::rtmp::ServerConnection& client, const rt::rtmp::Arguments& args);
  void connectMember(rt::rtmp::ServerConnection& client, const rt::rtmp::Arguments& args);
  void refuse(rt::rtmp::ServerConnection& client, const char* code, std::string_view why);

  void performerCall(Room& room, rt::rtmp::ServerConnection& client, const std::string& name,
                     const rt::rtmp::Arguments& args);
  void memberCall(Room& room, Guest& guest, rt::rtmp::ServerConnection& client, const std::string& name,
                  const rt::rtmp::Arguments& args);
  void report(Room& room, Guest& guest, const rt::rtmp::Arguments& args);

  void scheduleCharge(Room& room, Guest& guest);
  void chargeMinute(std::int64_t roomCode, std::uint64_t connectionId);
  void sendOut(Room& room, std::uint64_t connectionId, LogoutStatus status);
  void leave(Room& room, std::uint64_t connectionId);
  void endTwoShot(Room& room);
  void sendMemberList(Room& room);
  // The main member is the earliest member in the party; every change is told to the room.
  void updateMainMember(Room& room);
  void setPerformerStatus(Room& room);
  rt::rtmp::ServerSharedObject* roomObject(const Room& room);
  Guest* guestByCode(Room& room, std::int64_t memberCode, std::uint64_t* connectionId = nullptr);
  std::shared_ptr<rt::rtmp::ServerConnection> performerOf(const Room& room) const { return room.performer.lock(); }
  std::int64_t rateFor(const Room& room, const Guest& guest) const;
  // The fault planned at `stage` when `client` is a member's connection (see MediaFaults::strike).
  std::optional<FaultKind> seatFault(FaultStage stage, const rt::rtmp::ServerConnection& client);

  rt::EventLoop& loop_;
  ServiceState& state_;
  RoomSettings settings_;
  Log log_;
  Clock clock_;
  MediaFaults* faults_;
  rt::rtmp::MediaServer* server_ = nullptr;
  std::map<std::int64_t, Room> rooms_;
  std::map<std::uint64_t, Seat> seats_;  // by connection id
};

}  // namespace svc
