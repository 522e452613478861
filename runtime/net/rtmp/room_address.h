#pragma once
// The media-server address of a chat room. Credentials travel in the connect, so the
// address is "rtmps" for both roles unless the deployment allows plain RTMP; then the
// member follows `useSSL` (sticky for the run) and the performer uses "rtmp".
// The server value is used as given ("host" or "127.0.0.1:PORT"); no port is added.

#include <string>

#include "runtime/net/amf0/value.h"

namespace rt::rtmp {

enum class RoomRole { Member, Performer };

struct RoomAddressInput {
  RoomRole role = RoomRole::Member;
  std::string server;       // fcs, or domain when useDomain
  std::string suffix;       // suffixId, right after "/pelm"
  bool sslSeen = false;     // member: a status result of this run carried useSSL true
  bool allowPlainRtmp = false;
};

// scheme "://" server "/pelm" suffix
std::string roomAddress(const RoomAddressInput& input);

// What the member keeps across performer status results in one run.
class MemberRoomServer {
 public:
  // Takes in a getPerformerStatus result: useSSL true is remembered for good; a result
  // with an empty `fcs` keeps the previous server and suffix.
  void update(const amf0::Value& statusResult);
  std::string address(bool allowPlainRtmp) const;

  const std::string& server() const { return server_; }
  const std::string& suffix() const { return suffix_; }
  bool sslSeen() const { return sslSeen_; }

 private:
  std::string server_;
  std::string suffix_;
  bool sslSeen_ = false;
};

}  // namespace rt::rtmp
