#include "runtime/net/rtmp/link_liveness.h"

#include <utility>

namespace rt::rtmp {

LinkLiveness::LinkLiveness(EventLoop& loop, Outcomes outcomes)
    : loop_(loop), outcomes_(std::move(outcomes)), pinger_(loop, kPingIntervalMs, 0) {
  pinger_.onTick = [this] { tick(); };
}

void LinkLiveness::start() {
  heard();
  pinger_.reset();
  pinger_.start();
}

void LinkLiveness::tick() {
  if (loop_.now() - lastHeard_ >= kSilenceLimitMs) {
    pinger_.stop();
    // Last: the connection this reports to may be dropped by whoever hears it.
    if (outcomes_.lost) outcomes_.lost();
    return;
  }
  // The ping's timestamp is the sender's clock in ms; it wraps, as RTMP times do.
  if (outcomes_.ping) outcomes_.ping(static_cast<std::uint32_t>(loop_.now()));
}

}  // namespace rt::rtmp
