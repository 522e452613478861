#pragma once
// The media server's side of injected faults: the sockets of the room connections by
// connection id, as the listeners register them, and what a fault does to one of them.
// The room application asks it at each stage it serves (connect, registration, join,
// play, publish); the listener itself at the handshake.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "service/faults/fault_plan.h"

namespace svc {

class MediaFaults {
 public:
  // What a listener can do to one connection's socket.
  struct Socket {
    std::function<void()> hold;   // read and send nothing more, keep it open
    std::function<void()> close;  // close it
    std::function<void(std::string_view)> writeRaw;  // bytes past the RTMP engine
  };

  explicit MediaFaults(const FaultPlan& plan) : plan_(plan) {}

  void attach(std::uint64_t connectionId, Socket socket) { sockets_[connectionId] = std::move(socket); }
  void detach(std::uint64_t connectionId) { sockets_.erase(connectionId); }

  const FaultPlan& plan() const { return plan_; }
  // The kind planned at `stage` (on the side the connection is), its socket part already done on the connection: silent
  // holds it and close closes it. 500 and garbage are the stage's own to answer.
  std::optional<FaultKind> strike(FaultStage stage, std::uint64_t connectionId, bool performer = false);
  // Does `kind` to the connection's socket now: holds it, closes it, or (garbage) writes
  // bytes that are no RTMP. A 500 does nothing here.
  void act(FaultKind kind, std::uint64_t connectionId);

 private:
  const FaultPlan& plan_;
  std::map<std::uint64_t, Socket> sockets_;
};

}  // namespace svc
