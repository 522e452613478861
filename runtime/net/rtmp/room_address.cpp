/*
 * Builds a room's address from its server, suffix and security choice, and keeps what status
 * answers tell a member about them.
 */
#include "runtime/net/rtmp/room_address.h"

namespace rt::rtmp {

std::string roomAddress(const RoomAddressInput& input) {
  bool secure = true;
  // Once plain RTMP is allowed, only a member that has seen SSL reported still gets rtmps.
  if (input.allowPlainRtmp) secure = input.role == RoomRole::Member && input.sslSeen;
  return std::string(secure ? "rtmps" : "rtmp") + "://" + input.server + "/pelm" + input.suffix;
}

void MemberRoomServer::update(const amf0::Value& statusResult) {
  if (statusResult["useSSL"].asBool()) sslSeen_ = true;
  const std::string fcs = statusResult["fcs"].asString();
  // Without an fcs value the known server and suffix stay.
  if (fcs.empty()) return;
  server_ = statusResult["useDomain"].asBool() ? statusResult["domain"].asString() : fcs;
  suffix_ = statusResult["suffixId"].asString();
}

std::string MemberRoomServer::address(bool allowPlainRtmp) const {
  return roomAddress(RoomAddressInput{RoomRole::Member, server_, suffix_, sslSeen_, allowPlainRtmp});
}

}  // namespace rt::rtmp
