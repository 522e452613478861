#pragma once
// The diamond credit the performer's app asks for once a period of a running two-shot:
// POST /account/performer/diamond/add_diamond.php, a form with `performerCode` and
// `memberCode`. A known pair that is in a two-shot right now and was not credited within
// the minimum gap earns one diamond, kept with its time, and the answer
// "success=1&diamonds=<her total>"; any other pair gets "success=0" and nothing is kept.
// A body that is no form, or codes that are no codes, get a 4xx and a one-line reason.

#include <cstdint>
#include <functional>
#include <string_view>

#include "service/http/message.h"
#include "service/state/service_state.h"

namespace svc::web {

class DiamondEndpoint {
 public:
  static constexpr const char* kPath = "/account/performer/diamond/add_diamond.php";

  // Whether the performer's room is in a two-shot with the member now (the rooms know).
  using InTwoShot = std::function<bool(std::int64_t performerCode, std::int64_t memberCode)>;
  using Clock = std::function<std::int64_t()>;  // Unix seconds
  using Log = std::function<void(std::string_view)>;

  DiamondEndpoint(ServiceState& state, InTwoShot inTwoShot, std::int64_t minGapSeconds, Clock clock, Log log)
      : state_(state),
        inTwoShot_(std::move(inTwoShot)),
        minGapSeconds_(minGapSeconds),
        clock_(std::move(clock)),
        log_(std::move(log)) {}

  http::Response handle(const http::Request& request);

 private:
  http::Response refuse(const http::Request& request, int status, std::string_view reason);

  ServiceState& state_;
  InTwoShot inTwoShot_;
  std::int64_t minGapSeconds_;
  Clock clock_;
  Log log_;
};

}  // namespace svc::web
