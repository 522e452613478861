#include "app/room/member_is_peep.h"

#include <cmath>
#include <string>

namespace app {

rt::amf0::Value registerInMemberIsPeep(const rt::amf0::Value& slot, int memberCode, bool peeping) {
  const std::string code = std::to_string(memberCode);
  rt::amf0::Value next = slot.hasProperties() ? slot : rt::amf0::Value::object();
  const double stored = slot["no"].asNumber(0);
  // Another client's "no" may be anything: only a whole number from 0 up is counted on.
  const double last = std::isfinite(stored) && stored >= 0 && stored < 1e9 ? std::floor(stored) : 0;
  const double number = last + 1;
  next.set("no", rt::amf0::Value(number));
  next.set(code + "_no", rt::amf0::Value(number));
  next.set(code, rt::amf0::Value(peeping));
  return next;
}

}  // namespace app
