#pragma once
// The service's side of the push channel, without sockets: devices open a channel, say
// hello with their push token, and get every notification sent to that token. A
// notification is kept in the state until it has been handed to a channel of its device,
// so one sent while the device is away arrives when it next connects (within a day).

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "runtime/core/result.h"
#include "service/state/service_state.h"

namespace svc {

class PushHub {
 public:
  using Clock = std::function<std::int64_t()>;  // Unix seconds
  using Log = std::function<void(std::string_view)>;
  using Send = std::function<void(const std::string& message)>;
  using ChannelId = std::uint64_t;

  static constexpr std::int64_t kPendingLifetimeSeconds = 24 * 3600;
  static constexpr int kMaxPendingOnConnect = 20;
  static constexpr std::string_view kDefaultCategory = "admin";

  PushHub(ServiceState& state, Clock clock, Log log)
      : state_(state), clock_(std::move(clock)), log_(std::move(log)) {}

  // A new channel; `send` writes one message to it.
  ChannelId open(Send send);
  // A message from the channel's device: the one hello. Anything else is an error, and
  // the caller then closes the channel.
  rt::Status receive(ChannelId channel, std::string_view message);
  bool greeted(ChannelId channel) const;
  void close(ChannelId channel);

  struct Outcome {
    bool memberKnown = false;
    int devices = 0;    // registered push tokens the notification was queued for
    int delivered = 0;  // channels it was handed to at once
  };
  // Sends {"category", "text"} to every device registered for the member.
  rt::Result<Outcome> pushToMember(std::int64_t memberCode, std::string_view text, std::string_view category);

 private:
  struct Channel {
    Send send;
    std::string token;  // empty until the hello
  };
  // Hands the token's pending notifications to its open channels; the number handed over.
  int deliver(const std::string& token);

  ServiceState& state_;
  Clock clock_;
  Log log_;
  std::map<ChannelId, Channel> channels_;
  ChannelId nextId_ = 1;
};

}  // namespace svc
