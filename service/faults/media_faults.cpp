/*
 * Looks up a planned fault and applies its socket part through the callbacks registered for the
 * connection. strike returns the kind even when no socket is attached.
 */
#include "service/faults/media_faults.h"

namespace svc {

std::optional<FaultKind> MediaFaults::strike(FaultStage stage, std::uint64_t connectionId, bool performer) {
  const auto kind = plan_.at(stage, {}, performer);
  // An empty optional equals neither kind, so act never runs without one; garbage and 500 go back
  // to the caller untouched.
  if (kind == FaultKind::Silent || kind == FaultKind::Close) act(*kind, connectionId);
  return kind;
}

void MediaFaults::act(FaultKind kind, std::uint64_t connectionId) {
  const auto it = sockets_.find(connectionId);
  if (it == sockets_.end()) return;
  // A copy: closing may detach the socket while its action runs.
  const Socket socket = it->second;
  switch (kind) {
    case FaultKind::Silent:
      if (socket.hold) socket.hold();
      break;
    case FaultKind::Close:
      if (socket.close) socket.close();
      break;
    case FaultKind::Garbage:
      if (socket.writeRaw) socket.writeRaw(garbageBytes(4096));
      break;
    case FaultKind::ServerError:
      break;
  }
}

}  // namespace svc
