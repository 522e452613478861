#pragma once
// What the scripted performer and members share: the room connection with its stream and
// shared object, chat lines sent the way the app sends them, and the closing order.

#include <functional>
#include <memory>
#include <string>

#include "runtime/core/event_loop.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_status.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"

namespace svc::peers {

// Why a connect was refused: the room application's result, else what the runtime saw
// (a failed handshake, a refused socket), else the status code.
std::string refusalReason(const rt::rtmp::NetStatus& status);

struct RoomLink {
  std::unique_ptr<rt::rtmp::NetConnection> connection;
  std::unique_ptr<rt::rtmp::NetStream> stream;
  rt::rtmp::SharedObject* room = nullptr;

  // As the app sends a line: shared-object "write", connection "write", shared-object "writeSup".
  void sendChatLine(const std::string& handle, const std::string& text, const char* colour);
  // "logout" with the normal status, when the connection is up.
  void logout();
  // Closes the stream and the connection on the next turn, since this may run inside their
  // own handlers, then runs `ended`; nothing happens once `owner` is gone.
  void closeOnNextTurn(rt::EventLoop& loop, std::weak_ptr<bool> owner, std::function<void()> ended);
};

}  // namespace svc::peers
