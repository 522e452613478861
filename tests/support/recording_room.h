#pragma once
// The part of a fake room application (the media server's side of a room) that the stay
// tests share: it records the client's connect arguments, calls and messages to the room's
// shared object, counts disconnects, and closes the connection on "logout". Each fake adds
// how it answers the connect.

#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/server_connection.h"
#include "runtime/net/rtmp/server_shared_object.h"

namespace testing_support {

class RecordingRoom : public rt::rtmp::ServerApplication {
 public:
  struct Received {
    std::string name;
    rt::rtmp::Arguments args;
  };

  std::vector<rt::rtmp::Arguments> connects;
  std::vector<Received> calls;
  std::vector<Received> roomMessages;
  int disconnects = 0;

  void onCall(rt::rtmp::ServerConnection& client, const std::string& name, double,
              const rt::rtmp::Arguments& args) override {
    calls.push_back({name, args});
    if (name == "logout") client.close();
  }
  void onDisconnect(rt::rtmp::ServerConnection&) override { ++disconnects; }
  void onSharedObjectMessage(rt::rtmp::ServerConnection&, rt::rtmp::ServerSharedObject&, const std::string& name,
                             const rt::rtmp::Arguments& args) override {
    roomMessages.push_back({name, args});
  }

  std::vector<rt::rtmp::Arguments> callsNamed(std::string_view name) const { return named(calls, name); }
  std::vector<rt::rtmp::Arguments> messagesNamed(std::string_view name) const { return named(roomMessages, name); }

 private:
  static std::vector<rt::rtmp::Arguments> named(const std::vector<Received>& all, std::string_view name) {
    std::vector<rt::rtmp::Arguments> out;
    for (const auto& r : all)
      if (r.name == name) out.push_back(r.args);
    return out;
  }
};

}  // namespace testing_support
