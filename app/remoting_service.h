#pragma once
// The app's gateway connection, bound to the gateway's address at construction. Its own
// status listener reports a failed call on the debug output ("FAILED RS") and nothing
// else; a caller learns of a result or a fault only through its handlers.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/net/amf0/value.h"
#include "runtime/net/http/http_client.h"
#include "runtime/net/remoting/gateway_client.h"

namespace app {

class RemotingService {
 public:
  static constexpr std::string_view kCallFailedLine = "FAILED RS";
  static constexpr std::string_view kBindFailedLine = "The stream could not be closed, or the stream was not open.";

  RemotingService(rt::EventLoop& loop, rt::http::Client& http, std::string address);

  // Sends operation `name` (a full name, prefix included) with the arguments in order.
  void call(std::string name, rt::remoting::Handlers handlers, std::vector<rt::amf0::Value> arguments);
  template <class... Args>
  void call(std::string name, rt::remoting::Handlers handlers, Args&&... arguments) {
    call(std::move(name), std::move(handlers), std::vector<rt::amf0::Value>{rt::amf0::Value(std::forward<Args>(arguments))...});
  }

  const std::string& address() const { return client_.address(); }

 private:
  rt::remoting::GatewayClient client_;
};

}  // namespace app
