#pragma once
// A scripted member for the demo and tests, on the app's own runtime, who behaves as a
// person in a room would: waits (a bounded number of times) for the performer to be on
// air, enters her room, registers in "memberIsPeep", plays her stream, and takes a bounded
// number of turns at seeded, varied gaps. What a turn does depends on his role: a line
// (after a typing notice) or a stamp, a peeping request and later the switch to the party,
// one two-shot request (publishing the synthetic camera and tone while it runs, and asking
// her to end it after a while), a whisper, a present. He logs out after his last turn. A member sent out for another's
// two-shot comes back when he can, with the turns he has left.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/media/synthetic_camera.h"
#include "desktop/media/synthetic_microphone.h"
#include "runtime/core/event_loop.h"
#include "runtime/core/result.h"
#include "runtime/net/remoting/gateway_client.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/room_address.h"
#include "runtime/net/rtmp/shared_object.h"
#include "service/peers/room_link.h"

namespace svc::peers {

enum class MemberRole {
  Chatter,    // lines, every stampEvery-th turn a stamp
  Peeper,     // enters peeping, sends two requests, then joins the party and chats
  TwoShot,    // chats, and asks once for a two-shot as soon as he is the main member
  Whisperer,  // chats, every other turn a whisper to her
  Giver,      // chats, a stamp on his second turn and a present on his third
  Hostile,    // each turn one of the hostile steps (hostile_steps.h), then he leaves
};

// A member's turns: every `everyMs` give or take `jitterMs`, the jitter two fifths of the
// gap (15 s give or take 6 s by default), so a room of N members speaks N / everyMs lines
// a millisecond on average whatever the gap.
struct MemberPace {
  rt::TimeMs everyMs = 15'000;
  rt::TimeMs jitterMs = 6'000;
};
MemberPace memberPace(rt::TimeMs everyMs);

// "chatter", "peeper", "twoshot", "whisperer", "giver", "hostile".
std::optional<MemberRole> memberRoleNamed(std::string_view name);
const char* memberRoleName(MemberRole role);

// One member of the peers' cast as the command line names him: "ID", "ID:ROLE" or
// "ID:ROLE:TURNS" (a short visit of his own length, 1 to 1000 turns).
struct MemberCast {
  std::string id;
  MemberRole role = MemberRole::Chatter;
  std::optional<int> turns;
};
rt::Result<MemberCast> parseMemberCast(std::string_view spec);

struct MemberScript {
  std::string id;
  std::string password;
  std::int64_t performerCode = 0;
  MemberRole role = MemberRole::Chatter;
  std::uint32_t seed = 1;  // picks his lines and gaps: the same seed, the same run
  rt::TimeMs enterAfterMs = 0;      // once he first finds her on air, he comes in this long after
  rt::TimeMs lineEveryMs = 15'000;  // mean gap between two turns
  rt::TimeMs lineJitterMs = 0;      // each gap is lineEveryMs plus or minus up to this (memberPace)
  rt::TimeMs typingMs = 1'500;      // the typing notice comes this long before a line
  int lines = 12;                   // turns; then a logout
  int stampEvery = 3;
  rt::TimeMs retryMs = 5'000;  // while the performer is not on air or in another's two-shot
  int maxRetries = 120;
  rt::TimeMs twoShotEndAskMs = 20'000;  // in his two-shot, he asks her to end it after this long
  bool allowPlainRtmp = false;  // the deployment allows plain RTMP (the app's address rule)
  bool liveMedia = true;        // his two-shot stream carries the synthetic camera and tone
};

class ScriptedMember {
 public:
  using Log = std::function<void(std::string_view)>;

  ScriptedMember(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports, rt::remoting::GatewayClient& gateway,
                 MemberScript script, Log log);
  ~ScriptedMember();

  void start();
  void stop();

  bool inRoom() const { return inRoom_; }
  bool peeping() const { return peeping_; }
  bool inTwoShot() const { return twoShot_; }
  int linesSent() const { return turns_; }
  // Public lines and stamps he sent, whatever his role.
  int chatLinesSent() const { return chatLines_; }
  // The lines of others this member has seen, "handle: text".
  const std::vector<std::string>& heard() const { return heard_; }
  std::function<void()> onEnded;

 private:
  enum class Turn { Line, Stamp, PeepRequest, JoinParty, AskTwoShot, Whisper, Present, Attack };

  void askStatus();
  void retryLater();
  void connect(const rt::amf0::Value& status);
  void registered(const rt::rtmp::Arguments& args);
  void registerInRoom();
  void scheduleTurn();
  Turn turnFor(int n);
  void takeTurn();
  std::string nextLine();
  // A public line (or stamp) under his handle, counted.
  void say(const std::string& text);
  void typing(bool on);
  void attack();
  void noteMember(std::int64_t code);
  // Whether he could ask (he is the main member, in the party).
  bool askTwoShot();
  void twoShotStarted();
  void askToEndTwoShot();
  void twoShotEnded();
  void sentOutForTwoShot();
  void dropLink();
  void end(std::string_view why);

  rt::EventLoop& loop_;
  rt::rtmp::TransportFactory& transports_;
  rt::remoting::GatewayClient& gateway_;
  MemberScript script_;
  Log log_;
  std::mt19937 random_;
  RoomLink link_;
  // After the link, so they go before its connection; the stream before the devices.
  std::unique_ptr<desk::media::SyntheticCamera> camera_;
  std::unique_ptr<desk::media::SyntheticMicrophone> microphone_;
  std::unique_ptr<rt::rtmp::NetStream> ownStream_;  // his two-shot picture and sound
  rt::rtmp::MemberRoomServer server_;
  std::string handle_;
  std::int64_t code_ = 0;
  std::int64_t mainMember_ = -1;
  std::int64_t presentPoints_ = 0;
  std::string presentMessage_;
  bool inRoom_ = false;
  bool peeping_ = false;
  bool registeredInSlot_ = false;
  bool askedTwoShot_ = false;
  bool twoShot_ = false;
  bool sawHerOnAir_ = false;
  bool ended_ = false;
  int turns_ = 0;
  int chatLines_ = 0;
  int retries_ = 0;
  std::size_t lastLine_ = ~std::size_t{0};
  rt::TaskId retry_ = 0;
  rt::TaskId typing_ = 0;
  rt::TaskId turn_ = 0;
  rt::TaskId twoShotWait_ = 0;
  rt::TaskId twoShotEndAsk_ = 0;
  std::vector<std::string> heard_;
  std::vector<std::int64_t> others_;  // member codes seen in the room, a bounded few
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace svc::peers
