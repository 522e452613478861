#pragma once
// How long a played stream's media waits between its arrival and its decoded result. A
// player whose media waits more than about a second sheds old media (waits for the next key
// frame, drops sound) instead of drifting ever further from the live stream. The wait, not
// the stream time queued, is what counts: a late joiner's burst of a whole picture group
// arrives at once and is decoded in milliseconds.

#include "runtime/core/event_loop.h"

namespace desk::media {

class PlaybackLag {
 public:
  static constexpr rt::TimeMs kMaxWaitMs = 1000;

  // The decoder finished media that arrived at `arrivedAt`; `now` is the loop's time.
  void decoded(rt::TimeMs arrivedAt, rt::TimeMs now) { lastWait_ = now - arrivedAt; }
  // Old media was dropped: the next decoded result tells again.
  void skipped() { lastWait_ = 0; }
  bool behind() const { return lastWait_ > kMaxWaitMs; }
  rt::TimeMs lastWaitMs() const { return lastWait_; }

 private:
  rt::TimeMs lastWait_ = 0;
};

}  // namespace desk::media
