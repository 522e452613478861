/*
 * Carries out the parts of a room session that both kinds of scripted peer need, and copes with a
 * link that is only partly built or already dropped.
 */
#include "service/peers/room_link.h"

namespace svc::peers {
namespace {
constexpr int kNormalLogout = 1;
constexpr int kPublicLevel = 0;
constexpr int kSupplementSize = 16;
}  // namespace

std::string refusalReason(const rt::rtmp::NetStatus& status) {
  const std::string result = status.application()["result"].asString();
  if (!result.empty()) return result;
  if (!status.description.empty()) return status.description;
  return status.code;
}

void RoomLink::sendChatLine(const std::string& handle, const std::string& text, const char* colour) {
  if (!room || !connection) return;
  room->send("write", handle, text, colour, kPublicLevel);
  connection->call("write", {}, handle, text, colour, kPublicLevel);
  room->send("writeSup", handle, text, colour, kPublicLevel, kSupplementSize);
}

void RoomLink::logout() {
  if (connection && connection->connected()) connection->call("logout", {}, kNormalLogout);
}

void RoomLink::closeOnNextTurn(rt::EventLoop& loop, std::weak_ptr<bool> owner, std::function<void()> ended) {
  // The owner is tested before `this` is touched, because the link lives inside its owner and dies
  // with it. The stream closes first, while its connection is still up.
  loop.post([this, owner = std::move(owner), ended = std::move(ended)] {
    if (!owner.lock()) return;
    if (stream) stream->close();
    if (connection) connection->close();
    if (ended) ended();
  });
}

}  // namespace svc::peers
