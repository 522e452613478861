#pragma once
// The room's "memberIsPeep" slot as a member writes it: under his code whether he peeps,
// under "no" the last sequence number given, under his code + "_no" his own number.
// The slot is written by other room clients too, so a "no" that is not a number counts
// as 0 and a slot that is not an object is started afresh.

#include "runtime/net/amf0/value.h"

namespace app {

inline constexpr const char* MEMBER_IS_PEEP = "memberIsPeep";

// The slot after the member's registration; `slot` is its current value (undefined when absent).
rt::amf0::Value registerInMemberIsPeep(const rt::amf0::Value& slot, int memberCode, bool peeping);

}  // namespace app
