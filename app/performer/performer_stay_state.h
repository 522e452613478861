#pragma once
// What the performer controller tells the parts of her stay that run on timers (the idle
// snapshot upload, the stamp card's countdown) about the stay right now.

#include <cstdint>

namespace app::performer {

class PerformerStayState {
 public:
  virtual ~PerformerStayState() = default;

  virtual bool isPerformerScreenShown() const = 0;
  // The broadcast status is on air (3) or on air and waiting (4).
  virtual bool isOnAir() const = 0;
  // The media-server connection exists and is connected.
  virtual bool isConnected() const = 0;
  // The performer's own code from the registration record.
  virtual std::int64_t performerCode() const = 0;
};

}  // namespace app::performer
