#pragma once
// A remoting gateway connection: each call is one HTTPS POST of an AMF0 packet to the
// gateway's address; the answer is matched to the call by its response URI and handed
// to the call's result or fault handler on the event loop. A call that cannot be
// completed (HTTP error status, unreadable answer, transport failure) raises the status
// event "NetConnection.Call.Failed" instead, and tells the call's failure handler if it
// has one. Calls are never repeated or timed out here.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/core/event_loop.h"
#include "runtime/core/result.h"
#include "runtime/net/amf0/value.h"
#include "runtime/net/http/http_client.h"

namespace rt::remoting {

inline constexpr std::string_view kCallFailed = "NetConnection.Call.Failed";
inline constexpr std::string_view kAmfContentType = "application/x-amf";

using AnswerHandler = std::function<void(const amf0::Value&)>;

// Any handler may be empty: an answer for an empty handler is dropped.
struct Handlers {
  AnswerHandler result;
  AnswerHandler fault;
  // The call did not complete; the description says why (never the call's arguments).
  std::function<void(std::string_view description)> failed = {};
};

struct StatusEvent {
  std::string code;         // e.g. "NetConnection.Call.Failed"
  std::string level;        // "error"
  std::string description;  // why, for diagnostics; never carries call arguments
};

class GatewayClient {
 public:
  GatewayClient(EventLoop& loop, http::Client& http);
  // Requests still open are cancelled: their handlers never run.
  ~GatewayClient();
  GatewayClient(const GatewayClient&) = delete;
  GatewayClient& operator=(const GatewayClient&) = delete;

  // Binds the connection to the gateway's address, which must be an https URL.
  Status connect(std::string address);
  bool connected() const { return !address_.empty(); }
  const std::string& address() const { return address_; }

  void call(std::string operation, Handlers handlers, std::vector<amf0::Value> arguments);

  std::function<void(const StatusEvent&)> onStatus;

 private:
  struct Pending {
    http::RequestId request = 0;
    Handlers handlers;
  };

  void complete(std::uint32_t callId, Result<http::Response> answer);
  void raiseCallFailed(std::string description);
  void postCallFailed(std::string description);

  EventLoop& loop_;
  http::Client& http_;
  std::string address_;
  std::uint32_t nextCallId_ = 1;
  std::map<std::uint32_t, Pending> pending_;
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // lets posted tasks notice the client is gone
};

}  // namespace rt::remoting
