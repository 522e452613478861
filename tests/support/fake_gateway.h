#pragma once
// The remoting gateway as unit tests answer it: over the fake HTTP client, the oldest open
// request for an operation is answered with a result or a fault, through the loop.

#include <set>
#include <string>
#include <string_view>

#include "runtime/core/event_loop.h"
#include "runtime/net/amf0/value.h"
#include "runtime/net/remoting/packet.h"
#include "tests/support/fake_http_client.h"

namespace testing_support {

class FakeGateway {
 public:
  explicit FakeGateway(FakeHttpClient& http) : http_(http) {}

  // The oldest unanswered request for `operation`, answered with `body` (a fault when
  // `fault`); false when there is none.
  bool answer(std::string_view operation, rt::amf0::Value body, bool fault = false) {
    return answerWith(operation, fault ? "/onStatus" : "/onResult", std::move(body), 200);
  }
  // The oldest unanswered request for `operation` failed: a fault when `httpStatus` is 200,
  // else that HTTP status with a body that is no packet.
  bool fail(std::string_view operation, int httpStatus) {
    return answerWith(operation, "/onStatus", rt::amf0::Value::object({{"description", rt::amf0::Value("refused")}}),
                      httpStatus);
  }
  // How many requests for `operation` were sent, and their arguments.
  std::vector<rt::amf0::Value> requests(std::string_view operation) const {
    std::vector<rt::amf0::Value> out;
    for (const auto& sent : http_.sent()) {
      auto packet = rt::remoting::decodePacket(sent.request.body);
      if (packet && packet->messages.size() == 1 && packet->messages[0].target.ends_with(operation))
        out.push_back(packet->messages[0].body);
    }
    return out;
  }

 private:
  bool answerWith(std::string_view operation, const char* handler, rt::amf0::Value body, int httpStatus) {
    for (const auto& sent : http_.sent()) {
      if (answered_.count(sent.id)) continue;
      auto packet = rt::remoting::decodePacket(sent.request.body);
      if (!packet || packet->messages.size() != 1 || !packet->messages[0].target.ends_with(operation)) continue;
      answered_.insert(sent.id);
      if (httpStatus != 200) return http_.answer(sent.id, httpStatus, "error");
      rt::remoting::Packet answer;
      answer.messages.push_back({packet->messages[0].response + handler, "null", std::move(body)});
      return http_.answer(sent.id, 200, rt::remoting::encodePacket(answer).value());
    }
    return false;
  }

  FakeHttpClient& http_;
  std::set<rt::http::RequestId> answered_;
};

}  // namespace testing_support
