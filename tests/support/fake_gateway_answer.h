#pragma once
// Answers the gateway (remoting) request for one operation that the fake HTTP client holds
// and that is not answered yet, as the gateway would: an AMF0 packet with the result.

#include <set>
#include <string_view>

#include "runtime/core/virtual_loop.h"
#include "runtime/net/remoting/packet.h"
#include "tests/support/fake_http_client.h"

namespace testing_support {

inline bool answerGatewayCall(FakeHttpClient& http, std::set<rt::http::RequestId>& answered, rt::VirtualLoop& loop,
                              std::string_view operation, rt::amf0::Value body) {
  for (const auto& sent : http.sent()) {
    if (answered.count(sent.id)) continue;
    auto packet = rt::remoting::decodePacket(sent.request.body);
    if (!packet || packet->messages.size() != 1 || !packet->messages[0].target.ends_with(operation)) continue;
    answered.insert(sent.id);
    rt::remoting::Packet answer;
    answer.messages.push_back({packet->messages[0].response + "/onResult", "null", std::move(body)});
    http.answer(sent.id, 200, rt::remoting::encodePacket(answer).value());
    loop.runPending();
    return true;
  }
  return false;
}

}  // namespace testing_support
