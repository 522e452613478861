#pragma once
// A media server built from the engine's server role, an in-memory network, and client
// connections to it, all on a virtual loop.

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/virtual_loop.h"
#include "runtime/net/rtmp/media_server.h"
#include "runtime/net/rtmp/net_connection.h"
#include "runtime/net/rtmp/net_stream.h"
#include "runtime/net/rtmp/shared_object.h"
#include "tests/unit/rtmp/loopback_network.h"

namespace rtmp_test {

// Accepts connects unless the fourth argument (the login id) is "bad" (refused) or "wait"
// (left unanswered); answers "echo" with its arguments and "callMeBack" by calling
// "calledBack" on the client.
class TestRoomApp final : public rt::rtmp::ServerApplication {
 public:
  std::vector<std::string> calls;  // "name(args)"
  std::vector<double> transactionIds;
  std::vector<rt::rtmp::Arguments> connectArgs;

  void onConnect(rt::rtmp::ServerConnection& client) override {
    connectArgs.push_back(client.connectArgs());
    const auto& args = client.connectArgs();
    if (args.size() > 3 && args[3].asString() == "bad") {
      client.reject(rt::amf0::Value::object({{"code", rt::amf0::Value("ng-user")}}));
      return;
    }
    if (args.size() > 3 && args[3].asString() == "wait") return;
    client.accept();
  }
  void onCall(rt::rtmp::ServerConnection& client, const std::string& name, double transactionId,
              const rt::rtmp::Arguments& args) override {
    std::string line = name + "(";
    for (std::size_t i = 0; i < args.size(); ++i) line += (i ? "," : "") + args[i].debugString();
    calls.push_back(line + ")");
    transactionIds.push_back(transactionId);
    if (name == "echo") {
      client.sendResult(transactionId, rt::amf0::Value::array(args));
    } else if (name == "callMeBack") {
      client.call("calledBack", args);
    } else {
      ServerApplication::onCall(client, name, transactionId, args);
    }
  }
};

struct RtmpFixture {
  rt::VirtualLoop loop;
  TestRoomApp app;
  rt::rtmp::MediaServer server{loop, app};
  LoopbackNetwork network{loop, server};

  struct Client {
    std::unique_ptr<rt::rtmp::NetConnection> connection;
    std::vector<std::string> statuses;  // codes in order
    std::vector<rt::rtmp::NetStatus> events;
  };

  std::unique_ptr<Client> connect(rt::rtmp::Arguments args = {}, std::string address = "rtmp://127.0.0.1/pelm1") {
    auto client = std::make_unique<Client>();
    client->connection = std::make_unique<rt::rtmp::NetConnection>(loop, network);
    client->connection->onStatus = [c = client.get()](const rt::rtmp::NetStatus& s) {
      c->statuses.push_back(s.code);
      c->events.push_back(s);
    };
    if (!client->connection->connect(address, std::move(args)).ok()) return nullptr;
    loop.runPending();
    return client;
  }
};

}  // namespace rtmp_test
