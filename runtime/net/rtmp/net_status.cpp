/*
 * Keeps code, level and description in step with the info object, whether the server sent it or
 * the runtime made it.
 */
#include "runtime/net/rtmp/net_status.h"

namespace rt::rtmp {

NetStatus NetStatus::fromInfo(amf0::Value info) {
  NetStatus s;
  s.code = info["code"].asString();
  s.level = info["level"].asString();
  s.description = info["description"].asString();
  // Moved last, because the three reads above need it.
  s.info = std::move(info);
  return s;
}

NetStatus NetStatus::make(std::string code, std::string level, std::string description) {
  amf0::Value info = amf0::Value::object();
  info.set("level", level);
  info.set("code", code);
  if (!description.empty()) info.set("description", description);
  return fromInfo(std::move(info));
}

}  // namespace rt::rtmp
