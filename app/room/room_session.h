#pragma once
// The open room of one stay as its parts share it: the connection, the room's shared
// object and who the member is there. Calls and messages go out only while the room is
// open, so nothing is sent after a stay ended.

#include <string>
#include <string_view>

#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/shared_object.h"

namespace app {

struct RoomSession {
  rt::rtmp::NetConnection* connection = nullptr;
  rt::rtmp::SharedObject* room = nullptr;  // after registration
  int performerCode = 0;
  std::string handle;
  int code = 0;
  int roomCode = 0;
  bool peeping = false;        // the entry asked for peeping; cleared on the switch to party
  bool peepingLogin = false;   // the registration's flag; no typing notices while set

  bool open() const { return connection && connection->connected(); }
  void call(std::string_view name, rt::rtmp::Arguments args = {}) const {
    if (open()) connection->call(name, {}, std::move(args));
  }
  void send(std::string_view message, rt::rtmp::Arguments args = {}) const {
    if (open() && room) room->send(message, std::move(args));
  }
};

}  // namespace app
