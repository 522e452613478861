#pragma once
// Whether the server at the far end of a connection is still there. A dead server or a
// dead network path can leave a TCP link open for many minutes while nothing moves, so
// while connected the client sends a ping request at a steady pace and counts the link
// lost once nothing at all has come from the server for the bound. Any received byte is
// a sign of life, a ping response as much as media or a call: a busy link needs no
// answers to its pings, an idle one lives on them.

#include <cstdint>
#include <functional>

#include "runtime/core/event_loop.h"
#include "runtime/core/timer.h"

namespace rt::rtmp {

class LinkLiveness {
 public:
  static constexpr TimeMs kPingIntervalMs = 5'000;
  // Four pings in a row unanswered, and no other byte either. The loss is seen at the
  // first ping time at or past it, so at most one interval later.
  static constexpr TimeMs kSilenceLimitMs = 20'000;

  struct Outcomes {
    std::function<void(std::uint32_t timestamp)> ping;  // send a ping request
    std::function<void()> lost;  // the bound passed in silence; no more pings
  };

  LinkLiveness(EventLoop& loop, Outcomes outcomes);

  // From the connect's success: the link counts as heard now.
  void start();
  // Bytes came from the server.
  void heard() { lastHeard_ = loop_.now(); }
  // The connection closed or is closing: no more pings, no loss.
  void stop() { pinger_.stop(); }

 private:
  void tick();

  EventLoop& loop_;
  Outcomes outcomes_;
  Timer pinger_;
  TimeMs lastHeard_ = 0;
};

}  // namespace rt::rtmp
