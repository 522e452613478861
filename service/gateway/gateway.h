#pragma once
// The remoting gateway: AMF0 remoting packets in, answers from the service's state out.
// Each message of a request is one operation under the FlashWrapper prefix; unknown
// operations and bad arguments get a fault, never a guessed result.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/net/amf0/value.h"
#include "service/http/message.h"
#include "service/state/service_state.h"

namespace svc {
class FaultPlan;
}

namespace svc {

struct MediaServerAddress {
  std::string host = "127.0.0.1";
  int rtmpsPort = 8444;
  int rtmpPort = 1935;
  bool allowPlainRtmp = false;
  std::string suffixId;  // appended to "/pelm"
};

class Gateway {
 public:
  static constexpr std::string_view kPrefix = "jp.rivu.pelm.gateway.FlashWrapper.";
  static constexpr std::int64_t kOwnerCode = 16605;
  static constexpr std::size_t kMaxMessages = 16;
  static constexpr std::array<std::string_view, 7> kOperations = {
      "getPerformerStatus", "getPerformerOptionItems", "getFCS", "getIllegalWord", "isShowOneClickDialogue",
      "getBuyPointList", "doOneClickRequest"};

  // `faults` (may be null) is asked for every operation of a request.
  Gateway(ServiceState& state, MediaServerAddress media, std::function<std::int64_t()> clock,
          const FaultPlan* faults = nullptr)
      : state_(state), media_(std::move(media)), clock_(std::move(clock)), faults_(faults) {}

  void setMediaServer(MediaServerAddress media) { media_ = std::move(media); }
  http::Response handle(const http::Request& request);

  // One operation's answer: the result, or a fault object when `fault` is set.
  struct Outcome {
    rt::amf0::Value body;
    bool fault = false;
  };
  Outcome call(std::string_view operation, const std::vector<rt::amf0::Value>& arguments);

 private:
  Outcome performerStatus(const std::vector<rt::amf0::Value>& args);
  Outcome performerOptionItems(const std::vector<rt::amf0::Value>& args);
  Outcome fcs(const std::vector<rt::amf0::Value>& args);
  Outcome illegalWords(const std::vector<rt::amf0::Value>& args);
  Outcome showOneClickDialogue(const std::vector<rt::amf0::Value>& args);
  Outcome buyPointList(const std::vector<rt::amf0::Value>& args);
  Outcome oneClickRequest(const std::vector<rt::amf0::Value>& args);

  std::string address(int port) const { return media_.host + ":" + std::to_string(port); }

  ServiceState& state_;
  MediaServerAddress media_;
  std::function<std::int64_t()> clock_;
  const FaultPlan* faults_;
};

}  // namespace svc
