#pragma once
// Reading the arguments of room callbacks and messages, which other room clients may send
// short or of the wrong kind: a missing text is "", a missing level is ALL.

#include <string>
#include <string_view>

#include "app/resource/message_level.h"
#include "runtime/net/rtmp/net_connection.h"

namespace app::performer::room_arguments {

inline constexpr const char* MEMBER_IS_PEEP = "memberIsPeep";

inline std::string text(const rt::rtmp::Arguments& a, std::size_t i) {
  return i < a.size() ? a[i].asString() : std::string();
}
inline int level(const rt::rtmp::Arguments& a, std::size_t i) {
  return i < a.size() ? static_cast<int>(a[i].asInt(MessageLevel::ALL)) : MessageLevel::ALL;
}
inline bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

}  // namespace app::performer::room_arguments
