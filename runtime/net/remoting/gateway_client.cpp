/*
 * Sends remoting calls over HTTP and routes the outcome to the call's handlers or to the status
 * listener. connect must succeed before call, which assigns an id, sends the encoded request and
 * files the handlers under that id in pending_. When the HTTP client answers, complete takes the
 * entry out again, decodes the packet and picks the handler. Failures found before sending are
 * posted to the event loop instead.
 */
#include "runtime/net/remoting/gateway_client.h"

#include <cctype>
#include <utility>

#include "runtime/net/remoting/call.h"
#include "runtime/net/remoting/packet.h"

namespace rt::remoting {
namespace {

bool isHttpsUrl(std::string_view address) {
  constexpr std::string_view kScheme = "https://";
  // At least one character must follow the scheme, which also makes the read of hostStart below
  // valid.
  if (address.size() <= kScheme.size()) return false;
  for (std::size_t i = 0; i < kScheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(address[i])) != kScheme[i]) return false;
  const char hostStart = address[kScheme.size()];
  return hostStart != '/' && hostStart != ':' && hostStart != '?' && hostStart != '#';
}

}  // namespace

GatewayClient::GatewayClient(EventLoop& loop, http::Client& http) : loop_(loop), http_(http) {}

GatewayClient::~GatewayClient() {
  for (const auto& [callId, pending] : pending_) http_.cancel(pending.request);
}

Status GatewayClient::connect(std::string address) {
  if (!isHttpsUrl(address)) {
    // A refused address also drops an earlier one, so connected() turns false and later calls fail
    // until a connect succeeds.
    address_.clear();
    return makeError("the gateway address is not an https URL");
  }
  address_ = std::move(address);
  return {};
}

void GatewayClient::call(std::string operation, Handlers handlers, std::vector<amf0::Value> arguments) {
  if (!connected()) return postCallFailed("not connected to a gateway");
  const std::uint32_t callId = nextCallId_++;
  auto body = encodePacket(makeRequest(std::move(operation), callId, std::move(arguments)));
  if (!body.ok()) return postCallFailed("request not encodable: " + body.error().describe());

  http::Request request = http::post(address_, std::string(kAmfContentType), std::move(body).value());
  request.timeoutMs = 0;
  const http::RequestId id = http_.send(std::move(request), [this, callId](Result<http::Response> answer) {
    complete(callId, std::move(answer));
  });
  pending_[callId] = Pending{id, std::move(handlers)};
}

void GatewayClient::complete(std::uint32_t callId, Result<http::Response> answer) {
  auto it = pending_.find(callId);
  if (it == pending_.end()) return;
  // Moved out before the erase, so the handlers live in this stack frame and outlast both the map
  // entry and the client.
  const Handlers handlers = std::move(it->second.handlers);
  pending_.erase(it);
  // From here on a handler may destroy this client: nothing below touches it after the call.

  auto failed = [&](std::string description) {
    // The caller hears first: the status listener may destroy this client.
    if (handlers.failed) handlers.failed(description);
    raiseCallFailed(std::move(description));
  };
  if (!answer.ok()) return failed("transport: " + answer.error().describe());
  if (!answer->isSuccess()) return failed("HTTP status " + std::to_string(answer->status));
  auto packet = decodePacket(answer->body);
  if (!packet.ok()) return failed("unreadable answer: " + packet.error().describe());
  auto reply = findAnswer(*packet, callId);
  if (!reply.ok()) return failed("unreadable answer: " + reply.error().describe());

  const AnswerHandler& handler = reply->kind == Answer::Kind::Result ? handlers.result : handlers.fault;
  if (handler) handler(reply->body);
}

void GatewayClient::raiseCallFailed(std::string description) {
  // A copy, so a listener that destroys this client does not destroy itself while running.
  const auto listener = onStatus;
  if (listener) listener(StatusEvent{std::string(kCallFailed), "error", std::move(description)});
}

void GatewayClient::postCallFailed(std::string description) {
  // The task may run after the client is gone; the weak pointer expires with alive_, and the
  // client is touched only if lock succeeds.
  loop_.post([this, alive = std::weak_ptr<int>(alive_), description = std::move(description)]() mutable {
    if (alive.lock()) raiseCallFailed(std::move(description));
  });
}

}  // namespace rt::remoting
