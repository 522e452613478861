#pragma once
// What a malicious room client can send, as named steps with a bounded count each, for
// the hostile scripted member: over-long lines, markup and script in lines and handles,
// links to "javascript:" and "file:" addresses, stamp names that are paths or addresses,
// a forged two-shot answer for another member, picture ratios of NaN, 0 and -1, garbage
// in "memberIsPeep", a bounded flood of shared-object slots, deep and huge AMF values
// and callbacks nobody has. Every step goes through the room connection and its shared
// object exactly as any client's messages would, so the server relays what it relays to
// everyone.

#include <cstdint>
#include <string>
#include <vector>

#include "service/peers/room_link.h"

namespace svc::peers {

// Who the steps are aimed at: the hostile member's own seat and the others he has seen.
struct HostileTarget {
  RoomLink& link;
  std::string handle;
  std::int64_t code = 0;
  std::int64_t performerCode = 0;
  std::vector<std::int64_t> others;  // member codes seen in the room
};

struct HostileStep {
  const char* name;
  // Sends the step's messages; how many it sent.
  int (*run)(HostileTarget& target);
};

const std::vector<HostileStep>& hostileSteps();

// Bounds of the steps, for the logs and tests.
inline constexpr std::size_t kHostileLongLineBytes = 1u << 20;
inline constexpr int kHostileLongLines = 3;
inline constexpr int kHostileFloodSlots = 4000;
inline constexpr std::size_t kHostileMaxVictims = 8;

}  // namespace svc::peers
