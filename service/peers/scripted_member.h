#pragma once
// A scripted member for the demo and tests, on the app's own runtime: waits (a bounded
// number of times) for the performer to be on air, enters her room, plays her stream,
// says a line now and then with a stamp among them, and logs out after the last one.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"
#include "runtime/net/remoting/gateway_client.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"
#include "service/peers/room_link.h"

namespace svc::peers {

struct MemberScript {
  std::string id;
  std::string password;
  std::int64_t performerCode = 0;
  rt::TimeMs lineEveryMs = 15'000;
  int lines = 12;             // then a logout
  int stampEvery = 3;         // every third line is a stamp
  rt::TimeMs retryMs = 5'000;  // while the performer is not on air
  int maxRetries = 120;
};

class ScriptedMember {
 public:
  using Log = std::function<void(std::string_view)>;

  ScriptedMember(rt::EventLoop& loop, rt::rtmp::TransportFactory& transports, rt::remoting::GatewayClient& gateway,
                 MemberScript script, Log log);
  ~ScriptedMember();

  void start();
  void stop();

  bool inRoom() const { return inRoom_; }
  int linesSent() const { return sent_; }
  // The lines of others this member has seen, "handle: text".
  const std::vector<std::string>& heard() const { return heard_; }
  std::function<void()> onEnded;

 private:
  void askStatus();
  void connect(const rt::amf0::Value& status);
  void registered(const rt::rtmp::Arguments& args);
  void speak();
  void end(std::string_view why);

  rt::EventLoop& loop_;
  rt::rtmp::TransportFactory& transports_;
  rt::remoting::GatewayClient& gateway_;
  MemberScript script_;
  Log log_;
  RoomLink link_;
  std::unique_ptr<rt::Timer> speaking_;
  std::string handle_;
  bool inRoom_ = false;
  bool ended_ = false;
  int sent_ = 0;
  int retries_ = 0;
  rt::TaskId retry_ = 0;
  std::vector<std::string> heard_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace svc::peers
