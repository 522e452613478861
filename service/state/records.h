#pragma once
// The service's records as its handlers read them (never with password hashes).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace svc {

// Performer states on the wire: OFFLINE 0, IDLE 1, CHAT 2, SHOT 3.
enum class PerformerStatus : int { Offline = 0, Idle = 1, Chat = 2, Shot = 3 };

// A stamp card's interval: one minute to a day.
inline constexpr int kLongestStampIntervalMinutes = 24 * 60;

struct Performer {
  std::int64_t code = 0;
  std::string loginId;
  std::string handle;
  PerformerStatus status = PerformerStatus::Offline;
  bool waiting = false;
  std::string character;  // one-line profile text
  std::int64_t points = 0;
  int stamps = 0;
  int stampIntervalMinutes = 20;
  std::int64_t diamonds = 0;
};

struct Member {
  std::int64_t code = 0;
  std::string loginId;
  std::string handle;
  std::int64_t points = 0;
  std::int64_t freeMinutes = 0;
  bool banned = false;
  bool oneClickAllowed = true;
};

enum class Role { Performer, Member };

// One report of the app's install-attribution SDK as the service keeps it.
struct AttributionRecord {
  std::int64_t id = 0;
  std::string activity;            // "install" or "event"
  std::string appToken;
  std::string environment;         // "production" or "sandbox"
  std::string eventToken;          // empty for an install
  std::string callbackParameters;  // a JSON object of texts
  std::string partnerParameters;   // a JSON object of texts
  std::optional<double> revenue;
  std::string currency;            // empty without a revenue
  std::int64_t receivedAt = 0;
};

// A member's report of someone in a room: the performer, or a member by handle.
struct ChatReport {
  std::int64_t id = 0;
  std::int64_t performerCode = 0;  // the room
  std::int64_t memberCode = 0;     // who reported
  std::string targetKind;          // "performer" or "member"
  std::string targetHandle;
  std::int64_t reportedAt = 0;
};

// A stamp card's bonus as it was credited to the performer.
struct StampBonus {
  std::int64_t id = 0;
  std::int64_t performerCode = 0;
  std::int64_t points = 0;
  std::int64_t grantedAt = 0;
};

// One diamond credited to a pair for a period of their two-shot.
struct DiamondCredit {
  std::int64_t id = 0;
  std::int64_t performerCode = 0;
  std::int64_t memberCode = 0;
  std::int64_t creditedAt = 0;  // Unix seconds
};

// Seed accounts carry the clear password only until it is hashed at seeding.
struct PerformerSeed {
  Performer performer;
  std::string password;
  std::vector<std::pair<int, std::string>> options;  // option id -> value
};

struct MemberSeed {
  Member member;
  std::string password;
};

struct SeedData {
  std::vector<PerformerSeed> performers;
  std::vector<MemberSeed> members;
  std::vector<std::string> illegalWords;
};

}  // namespace svc
